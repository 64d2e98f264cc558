#pragma once

#include <memory>
#include <optional>

#include <juce_events/juce_events.h>

// The framework's message loop inside a host, as its plug-in wrappers on
// Linux run it.
//
// While any Lv2MessageThread lives (one per plug-in instance), a thread of
// the plug-in's own dispatches the framework's messages, so timers and
// asynchronous updates run without a window. While any Lv2HostEventLoop
// lives (one per open window), that thread is stopped and the host's UI
// thread becomes the message thread: it dispatches the messages when the
// host calls the window's idle function (processPendingEvents).
class Lv2MessageThread
{
public:
    Lv2MessageThread();
    ~Lv2MessageThread();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

class Lv2HostEventLoop
{
public:
    Lv2HostEventLoop();
    ~Lv2HostEventLoop();

    void processPendingEvents();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Holds the framework's message thread still while it lives (a
// MessageManagerLock), so that the caller may stop timers and touch what
// that thread owns. Once the framework's dispatch loop has been told to stop
// (the last plug-in message thread of this runtime ended), no message is
// dispatched any more and there is nothing to hold.
class Lv2MessageThreadHold
{
public:
    Lv2MessageThreadHold();

private:
    std::optional<juce::MessageManagerLock> lock;
};
