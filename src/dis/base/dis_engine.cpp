// The engine task queue: start with resume, the bounded progress walk that stays
// valid while callbacks start and cancel tasks, and cancel without completion.
#include "dis/base/dis_engine.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "dis/base/kex_log.h"

namespace {

// Every unlink of a task goes through here so that a running walk never follows
// a freed node.
void Forget(TDisTaskQueue* queue, ListNode* node) {
  if (!queue->walking) return;
  if (queue->walkNext == node) queue->walkNext = node->next;
  if (queue->walkCurrent == node) queue->walkCurrent = nullptr;
}

// Copies the finished task out, frees its node, then lets the engine finish it.
void FinishTask(TDisTaskQueue* queue, ListNode* node) {
  const size_t size = static_cast<size_t>(queue->tasks.elementSize);
  alignas(std::max_align_t) unsigned char local[256];
  void* copy = size <= sizeof local ? local : malloc(size);
  if (copy == nullptr) {
    // No room for the copy: finish from the record in place, then remove it.
    KEX_LOG(KEX_LOG_FATAL, "TDisTaskQueue_Progress", "memory shortage.");
    if (queue->ops->finish != nullptr) queue->ops->finish(queue->engine, node->item, node);
    if (queue->walkCurrent == node) {  // not cancelled by the finish
      Forget(queue, node);
      TGenericList_Remove(&queue->tasks, node);
    }
    return;
  }
  memcpy(copy, node->item, size);
  Forget(queue, node);
  TGenericList_Remove(&queue->tasks, node);
  if (queue->ops->finish != nullptr) queue->ops->finish(queue->engine, copy, node);
  if (copy != local) free(copy);
}

}  // namespace

const char* DisTaskStep_Name(int32_t step) {
  static const char* const kNames[] = {"DIS_TASK_KEEP", "DIS_TASK_DONE", "DIS_TASK_STOP"};
  return Kex_EnumName(kNames, 3, step, "DIS_TASK_<Unknown>");
}

bool TDisTaskQueue_Initialize(TDisTaskQueue* queue, int32_t taskSize, int32_t limit,
                              const TDisTaskOps* ops, void* engine) {
  if (queue == nullptr || ops == nullptr || ops->step == nullptr || limit < 1) {
    KEX_LOG(KEX_LOG_WARN, "TDisTaskQueue_Initialize", "invalid argument.");
    return false;
  }
  memset(queue, 0, sizeof *queue);
  if (!TGenericList_Initialize(&queue->tasks, taskSize)) {
    KEX_LOG(KEX_LOG_ERROR, "TDisTaskQueue_Initialize", "TGenericList_Initialize");
    return false;
  }
  queue->limit = limit;
  queue->ops = ops;
  queue->engine = engine;
  return true;
}

void TDisTaskQueue_Finalize(TDisTaskQueue* queue) {
  if (queue == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisTaskQueue_Finalize", "invalid argument.");
    return;
  }
  TDisTaskQueue_Clear(queue);
  TGenericList_Finalize(&queue->tasks);
}

KEX_RESULT TDisTaskQueue_SetResumeCallback(TDisTaskQueue* queue, TDisResumeCallback callback,
                                           void* data) {
  if (queue == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisTaskQueue_SetResumeCallback", "invalid argument.");
    return KEX_E_INVAL;
  }
  queue->resume = callback;
  queue->resumeData = data;
  return KEX_E_OK;
}

ListNode* TDisTaskQueue_Append(TDisTaskQueue* queue, const void* task) {
  if (queue == nullptr || task == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisTaskQueue_Append", "invalid argument.");
    return nullptr;
  }
  return TGenericList_Append(&queue->tasks, task);
}

void TDisTaskQueue_NotifyResume(TDisTaskQueue* queue, const char* function, int line,
                                uint32_t level, const char* noResumeMessage) {
  if (queue == nullptr) return;
  if (queue->resume != nullptr) {
    queue->resume(queue->resumeData);
  } else if (noResumeMessage != nullptr) {
    KEX_LOG_AT(level, function != nullptr ? function : "TDisTaskQueue_Start", line, "%s",
               noResumeMessage);
  }
}

ListNode* TDisTaskQueue_Start(TDisTaskQueue* queue, const void* task, const char* function,
                              int line, uint32_t level, const char* noResumeMessage) {
  if (function == nullptr) function = "TDisTaskQueue_Start";
  if (queue == nullptr || task == nullptr) {
    KEX_LOG_AT(KEX_LOG_WARN, function, line, "invalid argument.");
    return nullptr;
  }
  ListNode* node = TGenericList_Append(&queue->tasks, task);
  if (node == nullptr) {
    KEX_LOG_AT(KEX_LOG_ERROR, function, line, "TGenericList_Append");
    return nullptr;
  }
  if (queue->tasks.count == 1) TDisTaskQueue_NotifyResume(queue, function, line, level, noResumeMessage);
  return node;
}

KEX_RESULT TDisTaskQueue_Progress(TDisTaskQueue* queue) {
  if (queue == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisTaskQueue_Progress", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (queue->walking) return queue->tasks.count > 0 ? KEX_E_WOULDBLOCK : KEX_E_OK;
  queue->walking = true;
  KEX_RESULT result = KEX_E_OK;
  ListNode* node = queue->tasks.head;
  for (int32_t advanced = 0; node != nullptr && advanced < queue->limit; ++advanced) {
    queue->walkCurrent = node;
    queue->walkNext = node->next;
    TDisTaskStep step = queue->ops->step(queue->engine, node);
    if (queue->walkCurrent != nullptr) {
      // Still queued: re-read its link, tasks may have been added or removed.
      queue->walkNext = node->next;
      if (step == DIS_TASK_DONE) FinishTask(queue, node);
    }
    if (step == DIS_TASK_STOP) {
      result = KEX_E_GENERIC;
      break;
    }
    node = queue->walkNext;
  }
  queue->walkCurrent = queue->walkNext = nullptr;
  queue->walking = false;
  if (result != KEX_E_OK) return result;
  return queue->tasks.count > 0 ? KEX_E_WOULDBLOCK : KEX_E_OK;
}

KEX_RESULT TDisTaskQueue_Remove(TDisTaskQueue* queue, ListNode* handle) {
  if (queue == nullptr || handle == nullptr || !handle->chained) {
    KEX_LOG(KEX_LOG_WARN, "TDisTaskQueue_Remove", "invalid argument.");
    return KEX_E_INVAL;
  }
  Forget(queue, handle);
  TGenericList_Remove(&queue->tasks, handle);
  return KEX_E_OK;
}

KEX_RESULT TDisTaskQueue_Cancel(TDisTaskQueue* queue, ListNode* handle, const char* function,
                                int line, const char* remainFormat) {
  if (function == nullptr) function = "TDisTaskQueue_Cancel";
  if (queue == nullptr || handle == nullptr || !handle->chained) {
    KEX_LOG_AT(KEX_LOG_WARN, function, line, "invalid argument.");
    return KEX_E_INVAL;
  }
  if (queue->ops->release != nullptr) queue->ops->release(queue->engine, handle->item);
  Forget(queue, handle);
  TGenericList_Remove(&queue->tasks, handle);
  if (remainFormat != nullptr) KEX_LOG_AT(KEX_LOG_INFO, function, line, remainFormat, queue->tasks.count);
  return KEX_E_OK;
}

bool TDisTaskQueue_CurrentRemoved(const TDisTaskQueue* queue) {
  return queue != nullptr && queue->walking && queue->walkCurrent == nullptr;
}

void TDisTaskQueue_Clear(TDisTaskQueue* queue) {
  if (queue == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisTaskQueue_Clear", "invalid argument.");
    return;
  }
  while (ListNode* node = queue->tasks.head) {
    if (queue->ops != nullptr && queue->ops->release != nullptr) queue->ops->release(queue->engine, node->item);
    Forget(queue, node);
    TGenericList_Remove(&queue->tasks, node);
  }
}
