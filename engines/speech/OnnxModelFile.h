#pragma once

#include <QHash>
#include <QString>

#include <optional>

// What sherpa-onnx reads of an .onnx file before it runs it. The library exits
// the process or crashes on a model that parses but lacks the metadata it
// expects, so packs are checked with this first.
namespace OnnxModelFile {

// The metadata of a well-formed ONNX model (a protobuf ModelProto with a
// graph), or none when the file is missing, truncated or no model at all.
std::optional<QHash<QString, QString>> metadata(const QString& path);

} // namespace OnnxModelFile
