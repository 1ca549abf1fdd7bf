// SIGTERM, as a desktop logout or a service manager sends it, closes the main window as the user
// would: the unload sequence closes the port, saves the preferences and marks the run as ended
// normally, so the next start asks no crash question.
#pragma once

namespace pelmora::ui {

struct Application;

// From here on, a SIGTERM closes `app`'s main window from the event loop, then ends the
// program's event loop. The start of the application calls it once the window exists, before
// the start-up read.
void CloseOnTerminationSignal(Application& app);

} // namespace pelmora::ui
