// The GUI backend of message targets: posts and timers are carried out by
// the Qt event loop of the thread that made the target (the UI thread).
#pragma once

#include "platform/MessageTarget.h"

#include <map>
#include <memory>

class QObject;
class QTimer;

namespace zv {

class CQtMessageTarget : public CMessageTarget {
public:
    CQtMessageTarget();
    explicit CQtMessageTarget(Handler handler);
    ~CQtMessageTarget() override;

    bool SetTimer(unsigned int id, std::chrono::milliseconds interval) override;
    bool KillTimer(unsigned int id) override;

protected:
    void Enqueue(const Message& message) override;

private:
    // Lives on the owner's thread; queued calls to it die with it.
    std::unique_ptr<QObject> m_pReceiver;
    std::map<unsigned int, QTimer*> m_timers;
};

}  // namespace zv
