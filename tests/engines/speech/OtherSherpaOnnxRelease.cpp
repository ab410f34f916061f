// Stands in for a sherpa-onnx library of another release: the loader reads its
// version before anything else, so the version function is all it has.
extern "C" const char* SherpaOnnxGetVersionStr()
{
    return "2.0.2";
}
