#pragma once

// The part of Vosk's C API that Tolkara uses, declared here because the
// library ships without a header. Everything crosses as opaque pointers,
// strings, ints and floats.
extern "C" {

struct VoskModel;
struct VoskRecognizer;

using VoskModelNew = VoskModel* (*)(const char* modelPath);
using VoskModelFree = void (*)(VoskModel* model);
using VoskRecognizerNew = VoskRecognizer* (*)(VoskModel* model, float sampleRate);
using VoskRecognizerNewGrm = VoskRecognizer* (*)(VoskModel* model, float sampleRate,
                                                 const char* grammar);
// Returns 1 at an end point (read the result), 0 while speech goes on, -1 on error.
using VoskRecognizerAcceptWaveform = int (*)(VoskRecognizer* recognizer, const char* data,
                                             int length);
using VoskRecognizerAcceptWaveformS = int (*)(VoskRecognizer* recognizer, const short* data,
                                              int length);
using VoskRecognizerAcceptWaveformF = int (*)(VoskRecognizer* recognizer, const float* data,
                                              int length);
// JSON texts owned by the recognizer, valid until its next call.
using VoskRecognizerResult = const char* (*)(VoskRecognizer* recognizer);
using VoskRecognizerReset = void (*)(VoskRecognizer* recognizer);
using VoskRecognizerFree = void (*)(VoskRecognizer* recognizer);
using VoskSetLogLevel = void (*)(int level);
}
