/*
 * Looks texts up through one installed translator and caches the results, with a single mutex
 * guarding translator, language and cache. Installing another translator empties the cache, which
 * ends the life of references handed out before.
 */
#include "platform/Translation.h"

#include <map>
#include <mutex>

namespace wendrix {
namespace {

struct Installed {
  std::mutex lock;
  Translation translation{"ja", nullptr};
  // Texts already looked up, by context and source. Nodes stay where they are, so the
  // references handed out stay valid.
  std::map<std::string, std::string> texts;
};

Installed& State() {
  static Installed state;
  return state;
}

}  // namespace

void InstallTranslation(Translation translation) {
  Installed& state = State();
  const std::lock_guard hold(state.lock);
  state.translation = std::move(translation);
  state.texts.clear();
}

const std::string& Translated(const char* context, const std::string& source) {
  Installed& state = State();
  const std::lock_guard hold(state.lock);
  // The separator keeps pairs apart: without it, "ab" with "c" and "a" with "bc" would share a
  // key.
  std::string key = std::string(context) + '\x04' + source;
  auto it = state.texts.find(key);
  if (it == state.texts.end()) {
    // The translator runs with the lock held, so it must not call Translated itself: the mutex is
    // not recursive.
    std::string text =
        state.translation.translate ? state.translation.translate(context, source) : source;
    it = state.texts.emplace(std::move(key), text.empty() ? source : std::move(text)).first;
  }
  return it->second;
}

const std::string& InterfaceLanguage() {
  Installed& state = State();
  const std::lock_guard hold(state.lock);
  return state.translation.language;
}

}  // namespace wendrix
