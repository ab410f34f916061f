#pragma once

class MonitorStream
{
};
