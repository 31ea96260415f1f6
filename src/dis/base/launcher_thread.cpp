// The launcher thread: a queue of work guarded by one lock, a thread that takes
// it in order, and a static owner that ends and joins the thread at exit.
#include "dis/base/launcher_thread.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

struct Job {
  const std::function<void()>* work = nullptr;
  bool done = false;
};

class Launcher {
 public:
  Launcher() : thread_([this] { Loop(); }) {}
  ~Launcher() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      ending_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void Run(const std::function<void()>& work) {
    if (std::this_thread::get_id() == thread_.get_id()) {
      work();
      return;
    }
    Job job;
    job.work = &work;
    std::unique_lock<std::mutex> guard(lock_);
    jobs_.push_back(&job);
    wake_.notify_all();
    done_.wait(guard, [&job] { return job.done; });
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
      wake_.wait(guard, [this] { return ending_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // ending, and nobody waits
      Job* job = jobs_.front();
      jobs_.pop_front();
      guard.unlock();
      (*job->work)();
      guard.lock();
      job->done = true;
      done_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::deque<Job*> jobs_;
  bool ending_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

}  // namespace

void kexRunOnLauncherThreadPeer(const std::function<void()>& work) {
  static Launcher launcher;
  launcher.Run(work);
}
