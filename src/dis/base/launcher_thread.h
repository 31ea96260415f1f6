// A thread that lives as long as the process and runs the work handed to it,
// one piece at a time, while the caller waits. Children that must die with this
// process are forked there: the kernel's parent-death signal fires when the
// forking *thread* ends, and engine threads come and go during a run.
#pragma once

#include <functional>

// Runs work on the launcher thread (started on first use, joined at exit) and
// returns when it has run. Called from the launcher thread itself, runs it inline.
void kexRunOnLauncherThreadPeer(const std::function<void()>& work);
