#include "shell/TranscriptExport.h"

#include "core/Log.h"
#include "text/SessionArchive.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace TranscriptExport {

QFileDialog* exportWithDialog(const QString& markdown, const QString& suggestedName,
                              QWidget* parent)
{
    auto* dialog = new QFileDialog(
        parent, QString(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("Markdown (*.md)"));
    dialog->setDefaultSuffix(QStringLiteral("md"));
    dialog->selectFile(suggestedName);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [markdown](const QString& path) {
        QString error;
        if (!SessionArchive::writeAtomically(path, markdown, &error))
            Log::error(Log::ui(), "导出会话记录失败: %s", error);
    });
    dialog->setWindowModality(Qt::NonModal);
    dialog->show();
    return dialog;
}

} // namespace TranscriptExport
