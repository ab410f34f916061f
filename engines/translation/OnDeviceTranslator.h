#pragma once

#include "contracts/InvalidatableTranslator.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class TranslationSession;

// The on-device translator: one sentence at a time from the source language
// of the settings to the target language, with Apertium, Marian (ONNX) and
// OpenCC behind it. Language packs missing from the model folder are
// downloaded through the model store during prepare().
class OnDeviceTranslator : public InvalidatableTranslator
{
public:
    // source, target: identifiers of the settings' language tables, such as
    // «en-US» and «zh-Hans».
    OnDeviceTranslator(QString source, QString target);
    ~OnDeviceTranslator() override;

    QCoro::Task<> prepare() override;
    // The context is accepted for the contract's sake: every sentence is
    // translated on its own.
    QCoro::Task<QString> translate(QString text, QStringList context) override;
    void invalidate() override;

    // The maximal identifiers (language, script and region), as logs and
    // errors name them: «en-Latn-US», «zh-Hans-CN».
    QString sourceIdentifier() const;
    QString targetIdentifier() const;

private:
    const QString m_source;
    const QString m_target;
    std::mutex m_lock; // guards m_session
    std::shared_ptr<TranslationSession> m_session;
};
