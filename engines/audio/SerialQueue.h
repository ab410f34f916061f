#pragma once

class SerialQueue
{
};
