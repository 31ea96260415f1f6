// The engine task queue driven by a tiny engine: resume once, the per-call limit,
// and callbacks that start and cancel tasks while progress walks the list.
#include "dis/base/dis_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "dis/base/kex_log.h"
#include "log_capture.h"

namespace {

struct ToyTask {
  int id;
  int stepsLeft;  // steps until the task finishes
};

struct ToyEngine {
  TDisTaskQueue queue;
  std::vector<int> stepped;
  std::vector<int> finished;
  std::vector<int> released;
  int resumes = 0;
  // Hooks the test installs: run when task `id` finishes / is stepped.
  std::function<void(ToyEngine*, int id)> onFinish;
  std::function<void(ToyEngine*, int id)> onStep;
  int stopAt = -1;
};

TDisTaskStep ToyStep(void* engine, ListNode* handle) {
  auto* toy = static_cast<ToyEngine*>(engine);
  ToyTask* task = TDisTaskQueue_Task<ToyTask>(handle);
  int id = task->id;
  toy->stepped.push_back(id);
  if (id == toy->stopAt) return DIS_TASK_STOP;
  if (toy->onStep) toy->onStep(toy, id);
  if (TDisTaskQueue_CurrentRemoved(&toy->queue)) return DIS_TASK_KEEP;
  return --task->stepsLeft <= 0 ? DIS_TASK_DONE : DIS_TASK_KEEP;
}

void ToyFinish(void* engine, void* task, ListNode*) {
  auto* toy = static_cast<ToyEngine*>(engine);
  int id = static_cast<ToyTask*>(task)->id;
  toy->finished.push_back(id);
  if (toy->onFinish) toy->onFinish(toy, id);
}

void ToyRelease(void* engine, void* task) {
  static_cast<ToyEngine*>(engine)->released.push_back(static_cast<ToyTask*>(task)->id);
}

const TDisTaskOps kToyOps = {ToyStep, ToyFinish, ToyRelease};

void CountResume(void* data) { static_cast<ToyEngine*>(data)->resumes++; }

class DisEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TDisTaskQueue_Initialize(&toy.queue, sizeof(ToyTask), 5, &kToyOps, &toy));
  }
  void TearDown() override { TDisTaskQueue_Finalize(&toy.queue); }

  ListNode* Start(int id, int steps) {
    ToyTask task{id, steps};
    return TDisTaskQueue_Start(&toy.queue, &task, "TDisToy_Start", __LINE__, KEX_LOG_WARN,
                               "resume callback function is not set.");
  }

  ToyEngine toy;
};

TEST_F(DisEngineTest, ResumeOnlyWhenTheListGetsItsFirstTask) {
  TDisTaskQueue_SetResumeCallback(&toy.queue, CountResume, &toy);
  Start(1, 1);
  Start(2, 1);
  EXPECT_EQ(toy.resumes, 1);
  EXPECT_EQ(TDisTaskQueue_Progress(&toy.queue), KEX_E_OK);
  EXPECT_EQ(toy.finished, (std::vector<int>{1, 2}));
  Start(3, 1);
  EXPECT_EQ(toy.resumes, 2);
}

TEST_F(DisEngineTest, MissingResumeCallbackIsLoggedAndTheTaskWaits) {
  LogCapture log;
  ASSERT_NE(Start(1, 1), nullptr);
  Start(2, 1);
  std::vector<std::string> lines = log.Lines();
  int noted = 0;
  for (const auto& line : lines) {
    noted += line.find(" WARN TDisToy_Start:(") == 10 &&
             line.ends_with("); resume callback function is not set.");
  }
  EXPECT_EQ(noted, 1);
  EXPECT_EQ(TDisTaskQueue_Count(&toy.queue), 2);
}

TEST_F(DisEngineTest, ProgressAdvancesAtMostTheLimitAndReportsPendingWork) {
  for (int id = 1; id <= 7; ++id) Start(id, 2);
  EXPECT_EQ(TDisTaskQueue_Progress(&toy.queue), KEX_E_WOULDBLOCK);
  EXPECT_EQ(toy.stepped, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(toy.finished.empty());
  toy.stepped.clear();
  // Second step finishes 1..5; the sixth and seventh now move up.
  EXPECT_EQ(TDisTaskQueue_Progress(&toy.queue), KEX_E_WOULDBLOCK);
  EXPECT_EQ(toy.finished, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(TDisTaskQueue_Count(&toy.queue), 2);
  EXPECT_EQ(TDisTaskQueue_Progress(&toy.queue), KEX_E_WOULDBLOCK);
  EXPECT_EQ(TDisTaskQueue_Progress(&toy.queue), KEX_E_OK);
  EXPECT_EQ(TDisTaskQueue_Progress(&toy.queue), KEX_E_OK);
  EXPECT_TRUE(toy.released.empty());
  EXPECT_EQ(TDisTaskQueue_Progress(nullptr), KEX_E_INVAL);
}

TEST_F(DisEngineTest, StopEndsTheCallWithGeneric) {
  Start(1, 5);
  Start(2, 5);
  Start(3, 5);
  toy.stopAt = 2;
  EXPECT_EQ(TDisTaskQueue_Progress(&toy.queue), KEX_E_GENERIC);
  EXPECT_EQ(toy.stepped, (std::vector<int>{1, 2}));
}

TEST_F(DisEngineTest, CancelRemovesWithoutCompletionAndLogsTheRemainder) {
  LogCapture log;
  ListNode* first = Start(1, 1);
  Start(2, 1);
  EXPECT_EQ(TDisTaskQueue_Cancel(&toy.queue, first, "TDisToy_Cancel", __LINE__, "Toy task remains=[%d]"),
            KEX_E_OK);
  EXPECT_EQ(toy.released, (std::vector<int>{1}));
  EXPECT_EQ(TDisTaskQueue_Progress(&toy.queue), KEX_E_OK);
  EXPECT_EQ(toy.finished, (std::vector<int>{2}));
  EXPECT_TRUE(log.Has("INFO", "TDisToy_Cancel", "Toy task remains=[1]"));
}

TEST_F(DisEngineTest, CallbacksMayStartAndCancelTasksDuringProgress) {
  std::vector<ListNode*> handles;
  for (int id = 1; id <= 4; ++id) handles.push_back(Start(id, 1));
  // Finishing task 1 cancels task 2 (the walk's next node) and starts task 9.
  toy.onFinish = [&](ToyEngine* engine, int id) {
    if (id != 1) return;
    TDisTaskQueue_Cancel(&engine->queue, handles[1], "TDisToy_Cancel", __LINE__, nullptr);
    Start(9, 1);
  };
  // Stepping task 3 cancels task 3 itself (as a completion callback may).
  toy.onStep = [&](ToyEngine* engine, int id) {
    if (id == 3) TDisTaskQueue_Cancel(&engine->queue, handles[2], "TDisToy_Cancel", __LINE__, nullptr);
  };
  EXPECT_EQ(TDisTaskQueue_Progress(&toy.queue), KEX_E_OK);
  EXPECT_EQ(toy.stepped, (std::vector<int>{1, 3, 4, 9}));
  EXPECT_EQ(toy.finished, (std::vector<int>{1, 4, 9}));
  EXPECT_EQ(toy.released, (std::vector<int>{2, 3}));
}

TEST_F(DisEngineTest, NestedProgressDoesNothingAndAStartFromAFinishResumes) {
  TDisTaskQueue_SetResumeCallback(&toy.queue, CountResume, &toy);
  Start(1, 1);
  KEX_RESULT nested = KEX_E_OK;
  toy.onStep = [&](ToyEngine* engine, int) { nested = TDisTaskQueue_Progress(&engine->queue); };
  // The list is empty once task 1 is removed: starting task 2 there resumes again.
  toy.onFinish = [&](ToyEngine*, int id) {
    if (id == 1) Start(2, 1);
  };
  EXPECT_EQ(TDisTaskQueue_Progress(&toy.queue), KEX_E_WOULDBLOCK);
  EXPECT_EQ(nested, KEX_E_WOULDBLOCK);
  EXPECT_EQ(toy.stepped, (std::vector<int>{1}));
  EXPECT_EQ(toy.resumes, 2);
  EXPECT_EQ(TDisTaskQueue_Progress(&toy.queue), KEX_E_OK);
  EXPECT_EQ(toy.finished, (std::vector<int>{1, 2}));
}

TEST_F(DisEngineTest, FinalizeReleasesWhatIsLeft) {
  Start(1, 3);
  Start(2, 3);
  TDisTaskQueue_Finalize(&toy.queue);
  EXPECT_EQ(toy.released, (std::vector<int>{1, 2}));
  ASSERT_TRUE(TDisTaskQueue_Initialize(&toy.queue, sizeof(ToyTask), 5, &kToyOps, &toy));
}

}  // namespace
