#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// An installed Apertium translation mode (such as «spa-eng_US») as the list
// of programs of its NUL-flushing pipeline.
namespace ApertiumMode {

// Where Debian's Apertium packages install their mode files.
QString modesDirectory();
bool isInstalled(const QString& mode);
// The stages of the mode's pipeline; throws a PlatformError when the mode is
// missing or its pipeline cannot be read.
std::vector<QStringList> stages(const QString& mode);
// Splits the pipeline that apertium-wblank-mode prints into the argument
// lists of its stages, without a shell: only Apertium's own programs are
// accepted and the two options the apertium script passes are filled in.
std::vector<QStringList> parsePipeline(const QString& pipeline);

} // namespace ApertiumMode
