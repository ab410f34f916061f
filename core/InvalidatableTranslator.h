#pragma once

#include "core/Translator.h"

// A translator holding an engine session that the coordinator releases at
// teardown; translate() fails with notPrepared afterwards.
class InvalidatableTranslator : public Translator
{
public:
    virtual void invalidate() = 0;
};
