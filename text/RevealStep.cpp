#include "text/RevealStep.h"

#include <algorithm>

namespace RevealStep {

double next(double progress, int length, double pace)
{
    const double p = std::clamp(pace, minPace, maxPace);
    const double rate = (length - progress) / p;
    const double step = rate >= minRate ? std::min(rate, maxRate) / 60 : minRate / 60;
    return std::min(progress + step, double(length));
}

} // namespace RevealStep
