#pragma once
// Module Common: what every database program of the suite shares. The part without
// windows (shared/CommonCore.h, library ravo_shared_core) and the form services
// (shared/CommonForms.h, library ravo_shared).

#include "shared/CommonCore.h"
#include "shared/CommonForms.h"

namespace Common::detail {

// Sends the messages of the procedures without windows to the prompter. Every unit that
// includes this header routes them there before main, so a program with forms shows
// them as message boxes (and tests read them from their scripted prompter).
int routeMessagesToPrompter();
inline const int messagesRoutedToPrompter = routeMessagesToPrompter();

}  // namespace Common::detail
