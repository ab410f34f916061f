#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// libsherpa-onnx-c-api.so, opened at run time (with the ONNX Runtime in its own
// folder) so that Tolkara runs where it is missing. Once loaded it stays loaded
// for the life of the process.
class SherpaOnnxLibrary
{
public:
    // The first candidate that opens and has every symbol; none otherwise.
    static std::shared_ptr<const SherpaOnnxLibrary> load(const QStringList& candidates);

    QString path() const { return m_path; }

private:
    QString m_path;
};
