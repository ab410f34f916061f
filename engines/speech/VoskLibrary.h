#pragma once

#include "engines/speech/VoskApi.h"

#include <QString>
#include <QStringList>

#include <memory>

// libvosk.so, opened at run time so that Tolkara runs where it is missing.
// Once loaded it stays loaded for the life of the process.
class VoskLibrary
{
public:
    // The first candidate that opens and has every symbol; none otherwise.
    static std::shared_ptr<const VoskLibrary> load(const QStringList& candidates);

    QString path() const { return m_path; }

    VoskModelNew modelNew = nullptr;
    VoskModelFree modelFree = nullptr;
    VoskRecognizerNew recognizerNew = nullptr;
    VoskRecognizerNewGrm recognizerNewGrm = nullptr;
    VoskRecognizerAcceptWaveform acceptWaveform = nullptr;
    VoskRecognizerAcceptWaveformS acceptWaveformS = nullptr;
    VoskRecognizerAcceptWaveformF acceptWaveformF = nullptr;
    VoskRecognizerResult partialResult = nullptr;
    VoskRecognizerResult result = nullptr;
    VoskRecognizerResult finalResult = nullptr;
    VoskRecognizerReset reset = nullptr;
    VoskRecognizerFree recognizerFree = nullptr;
    VoskSetLogLevel setLogLevel = nullptr;

private:
    static std::shared_ptr<const VoskLibrary> open(const QString& path);

    QString m_path;
};
