#include "text/SettingLimits.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace SettingLimits {

double Range::clamped(double value) const
{
    return std::clamp(value, minimum, maximum);
}

namespace {

// One row per numeric setting.
const QList<Range>& ranges()
{
    static const QList<Range> table{
        {"fontSize"_L1, 12, 34, 1},
        {"opacity"_L1, 0.3, 1.0, 0},
        {"revealPace"_L1, 0.3, 1.0, 0.05},
        {"visibleLines"_L1, 1, 10, 1},
    };
    return table;
}

} // namespace

const Range& range(QLatin1StringView key)
{
    for (const Range& row : ranges())
        if (row.key == key)
            return row;
    qFatal("no range for the setting %s", key.data());
}

} // namespace SettingLimits
