#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace TranscriptExport {

// Opens a save dialog without blocking and writes the Markdown atomically
// where the user confirms; a cancel writes nothing. Returns the dialog, which
// deletes itself when it closes.
QFileDialog* exportWithDialog(const QString& markdown, const QString& suggestedName,
                              QWidget* parent = nullptr);

} // namespace TranscriptExport
