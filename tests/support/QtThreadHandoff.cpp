// ThreadSanitizer sees neither Qt's event queue nor its thread joins: the Qt
// libraries are not built for it. In the thread-sanitizer build the link step
// sends the calls Tolkara makes to QMetaObject::invokeMethod, QThread::start and
// QThread::wait through these (ld --wrap), which tell the sanitizer of the order
// Qt itself guarantees: a queued call runs after what its caller did first, and a
// thread's work is done once a wait saw it end. Built without the sanitizer, like
// Qt: what it reads of Qt's own data is not tracked.

#include <QDeadlineTimer>
#include <QThread>

#include <sanitizer/tsan_interface.h>

namespace {

// Queued in place of the slot object it holds.
class Handoff : public QtPrivate::QSlotObjectBase
{
public:
    explicit Handoff(QtPrivate::QSlotObjectBase* slot) : QSlotObjectBase(&impl), m_slot(slot)
    {
        __tsan_release(this);
    }

private:
    static void impl(int which, QSlotObjectBase* base, QObject* receiver, void** arguments,
                     bool* result)
    {
        auto* self = static_cast<Handoff*>(base);
        __tsan_acquire(self);
        switch (which) {
        case Call: {
            // Qt wrote the return slot before the release: the instrumented
            // call reads a copy made here, which the sanitizer does not see.
            void* returned[] = {arguments[0]};
            self->m_slot->call(receiver, returned);
            // Whichever thread lets go of it last destroys it.
            __tsan_release(self);
            break;
        }
        case Compare:
            *result = self->m_slot->compare(arguments);
            break;
        case Destroy:
            self->m_slot->destroyIfLastRef();
            delete self;
            break;
        }
    }

    QtPrivate::QSlotObjectBase* const m_slot;
};

} // namespace

extern "C" {

bool __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type, void* result);

bool __wrap__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type, void* result)
{
    return __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
        object, new Handoff(slot), type, result);
}

void __real__ZN7QThread5startENS_8PriorityE(QThread* thread, QThread::Priority priority);

void __wrap__ZN7QThread5startENS_8PriorityE(QThread* thread, QThread::Priority priority)
{
    // Emitted on the thread itself once it has run everything else.
    QObject::connect(
        thread, &QThread::finished, thread, [thread] { __tsan_release(thread); },
        Qt::DirectConnection);
    __real__ZN7QThread5startENS_8PriorityE(thread, priority);
}

bool __real__ZN7QThread4waitE14QDeadlineTimer(QThread* thread, QDeadlineTimer deadline);

bool __wrap__ZN7QThread4waitE14QDeadlineTimer(QThread* thread, QDeadlineTimer deadline)
{
    const bool ended = __real__ZN7QThread4waitE14QDeadlineTimer(thread, deadline);
    if (ended)
        __tsan_acquire(thread);
    return ended;
}

} // extern "C"
