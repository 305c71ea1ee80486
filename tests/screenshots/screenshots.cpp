// Pictures of the screens to look at: `screenshots NAME ARGUMENTS…` runs the
// part NAME. One program, because each part links the whole application.
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <string_view>

#include "screenshots/screenshot_runs.hpp"

Q_IMPORT_QML_PLUGIN(Tavrin_KitPlugin)
Q_IMPORT_QML_PLUGIN(Tavrin_ViewsPlugin)

namespace {

struct Part {
  std::string_view name;
  int (*run)(int argc, char* argv[]);
};

constexpr Part kParts[] = {{"views", view_screenshots::run},
                           {"main_window", main_window_screenshot::run},
                           {"media", media_screenshots::run},
                           {"settings", settings_screenshots::run}};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc >= 2) {
    for (const Part& part : kParts) {
      if (part.name != argv[1]) continue;
      argv[1] = argv[0];
      return part.run(argc - 1, argv + 1);
    }
  }
  std::fputs("usage: screenshots views|main_window|media|settings ARGUMENTS…\n", stderr);
  return 2;
}
