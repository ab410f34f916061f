#include "text/Sentence.h"

Sentence Sentence::make(QString text, double startedAt, double endedAt)
{
    return {QUuid::createUuid(), std::move(text), startedAt, endedAt};
}
