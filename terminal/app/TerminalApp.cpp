/*
 * Creates the terminal's objects, filling in system defaults for services the config leaves out,
 * and connects the dialog to its commands.
 */
#include "terminal/app/TerminalApp.h"

#include "platform/SystemPortOpener.h"
#include "terminal/app/QtUiServices.h"

namespace kolvasko {
namespace {

// Returns the given object without owning it; otherwise makes the default and keeps it in owned.
template <typename T, typename Own>
T& Either(T* given, std::unique_ptr<T>& owned, Own make) {
  if (given != nullptr) return *given;
  owned = make();
  return *owned;
}

}  // namespace

// Either assigns the own pointers during initialisation, so they must be declared before the
// members that use them.
TerminalApp::TerminalApp(Config config)
    : window_(dialog_,
              Either<UiServices>(config.ui, ownUi_,
                                 [this] { return std::make_unique<QtUiServices>(&dialog_); })),
      link_(
          window_,
          Either<wendrix::PortOpener>(config.opener, ownOpener_,
                                      [] { return std::make_unique<wendrix::SystemPortOpener>(); }),
          Either<wendrix::Clock>(config.clock, ownClock_,
                                 [] { return std::make_unique<wendrix::SteadyClock>(); })),
      commands_(window_, link_, std::move(config.listPorts), std::move(config.programDir),
                std::move(config.virtualBoard)),
      liveView_(dialog_, window_, link_, link_.TimeSource()) {
  commands_.SetLiveView(&liveView_);
  dialog_.Bind(commands_);
}

TerminalApp::~TerminalApp() { commands_.Closing(); }

}  // namespace kolvasko
