// The framework's Linux message thread needs its X11 declarations, which its
// GUI module gives only when asked before it is first included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/detail/juce_LinuxMessageThread.h>

#include "Lv2MessageLoop.h"

struct Lv2MessageThread::Impl
{
    juce::SharedResourcePointer<juce::detail::MessageThread> thread;
};

Lv2MessageThread::Lv2MessageThread() : impl (std::make_unique<Impl>()) {}
Lv2MessageThread::~Lv2MessageThread() = default;

struct Lv2HostEventLoop::Impl
{
    juce::SharedResourcePointer<juce::detail::HostDrivenEventLoop> loop;
};

Lv2HostEventLoop::Lv2HostEventLoop() : impl (std::make_unique<Impl>()) {}
Lv2HostEventLoop::~Lv2HostEventLoop() = default;

void Lv2HostEventLoop::processPendingEvents()
{
    impl->loop->processPendingEvents();
}

Lv2MessageThreadHold::Lv2MessageThreadHold()
{
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        manager != nullptr && ! manager->hasStopMessageBeenSent())
        lock.emplace();
}
