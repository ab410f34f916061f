#pragma once

#include <QString>

// Decides whether a finished sentence is a question or a prompt to talk, in
// English or Chinese. Pure; safe from any thread.
namespace QuestionDetector {

bool isQuestion(const QString& text);

} // namespace QuestionDetector
