// worker_commands.h: a way to watch the worker's messages arrive.
//
//   SetWorkerMessageObserver   a function called on the user-interface thread for every
//                              WM_OPERATION_PROGRESS (wParam = percentage) and
//                              WM_OPERATION_DONE (wParam 0) that reaches a document's first
//                              view, before the view's answer; null removes it (tests use it)
#pragma once

#include <functional>

class CPictrelDoc;

using WorkerMessageObserver = std::function<void(CPictrelDoc* doc, int message, int wParam)>;

void SetWorkerMessageObserver(WorkerMessageObserver observer);
