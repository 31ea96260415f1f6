// TDisMarkupLangParser: the engine that advances markup readers, up to six per
// progress call with a 5 ms budget each, and reports how each document ended.
#pragma once

#include <cstdint>

#include "dis/base/dis_engine.h"
#include "dis/proto/markup_reader.h"

enum : int32_t { MARKUP_BUDGET_MS = 5, MARKUP_READERS_PER_CALL = 6 };

// failure is 0 when the document was read to its end. The reader stays the caller's.
typedef void (*TDisMarkupLangParserCallback)(int32_t failure, ListNode* task, TMarkupLangReader* reader, void* data);

struct TDisMarkupLangParser {
  TDisTaskQueue queue;
  int32_t budget;
};

bool TDisMarkupLangParser_Initialize(TDisMarkupLangParser* engine);
void TDisMarkupLangParser_Finalize(TDisMarkupLangParser* engine);
TDisMarkupLangParser* DisMarkupLangParser_New();
void TDisMarkupLangParser_Delete(TDisMarkupLangParser* engine);
KEX_RESULT TDisMarkupLangParser_SetResumeCallback(TDisMarkupLangParser* engine, TDisResumeCallback callback,
                                                  void* data);

ListNode* TDisMarkupLangParser_StartParse(TDisMarkupLangParser* engine, TMarkupLangReader* reader,
                                          TDisMarkupLangParserCallback callback, void* data);
KEX_RESULT TDisMarkupLangParser_CancelParse(TDisMarkupLangParser* engine, ListNode* task);
KEX_RESULT TDisMarkupLangParser_Progress(TDisMarkupLangParser* engine);
