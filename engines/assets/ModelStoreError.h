#pragma once

#include "core/TolkaraError.h"

// Why a model pack could not be found, downloaded, unpacked or changed.
class ModelStoreError : public TolkaraError
{
public:
    enum class Case
    {
        CatalogueInvalid,
        UnknownPack,
        InsecureUrl,
        NetworkFailed,
        HttpStatus,
        TooLarge,
        ChecksumMismatch,
        UnsafeArchive,
        ArchiveTooLarge,
        ArchiveBroken,
        WriteFailed,
        PackInUse,
        InstallInProgress,
    };

    static ModelStoreError catalogueInvalid(QString detail);
    static ModelStoreError unknownPack(QString id);
    static ModelStoreError insecureUrl(QString url);
    static ModelStoreError networkFailed(QString detail);
    static ModelStoreError httpStatus(int status);
    static ModelStoreError tooLarge(QString name);
    static ModelStoreError checksumMismatch(QString name);
    static ModelStoreError unsafeArchive(QString entry);
    static ModelStoreError archiveTooLarge();
    static ModelStoreError archiveBroken(QString detail);
    static ModelStoreError writeFailed(QString path, QString detail);
    static ModelStoreError packInUse(QString id);
    static ModelStoreError installInProgress(QString id);

    Case errorCase() const { return m_case; }
    QString description() const override;

private:
    ModelStoreError(Case errorCase, QString payload = {}, QString detail = {})
        : m_case(errorCase), m_payload(std::move(payload)), m_detail(std::move(detail))
    {}

    Case m_case;
    QString m_payload;
    QString m_detail;
};
