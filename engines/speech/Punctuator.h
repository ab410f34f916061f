#pragma once

#include <QString>

// Restores punctuation and casing in one finished utterance. Used from one
// thread at a time (the decoder's worker).
class Punctuator
{
public:
    virtual ~Punctuator() = default;
    virtual QString punctuate(const QString& text) = 0;
};
