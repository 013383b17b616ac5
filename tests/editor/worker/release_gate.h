// ReleaseGate: a wait that a test ends. Threads that Pass a closed gate stay there until the
// test opens it; afterwards Pass returns at once. So that a test whose code under test waits
// for such a thread fails instead of hanging, a closed gate also opens by itself after a
// minute and remembers that it did: a test asserts on that order of events, not on a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class ReleaseGate {
public:
    void Pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        if (!m_changed.wait_for(lock, std::chrono::minutes(1), [this] { return m_open; })) {
            m_openedByItself = true;
            m_open = true;
        }
        --m_waiting;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // Waits until some thread is held at the closed gate.
    void WaitForAThread()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_waiting > 0 || m_open; });
    }
    bool OpenedByItself()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_openedByItself;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
    bool m_openedByItself = false;
};
