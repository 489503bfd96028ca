#include "timetypes.h"

void registerTimeMetaTypes()
{
    static const int once = [] {
        qRegisterMetaType<std::chrono::milliseconds>("std::chrono::milliseconds");
        return 0;
    }();
    Q_UNUSED(once)
}
