#pragma once
// When the secure chat's list scrolls itself to its newest message: it
// follows the end while the end is in view (with a little room to spare),
// always after an own message, and once more for a message that arrives just
// after it scrolled; a reader who scrolled up stays where they are.
#include <chrono>
#include <memory>
#include <optional>

#include "tasks/model_clock.hpp"

namespace tavrin_app {

class EndeImBlick {
 public:
  // Points by which the end may lie below the visible area and still count
  // as seen.
  static constexpr double kSpielraum = 12;
  // After scrolling itself, the list follows the next growth within this time
  // wherever it stands (a burst of messages lands at the end).
  static constexpr std::chrono::milliseconds kNachlauf{250};

  explicit EndeImBlick(std::shared_ptr<ModelClock> uhr) : uhr_(std::move(uhr)) {}

  // The bottom edge of the message column, measured from the top of the
  // visible area.
  void unterkanteGemessen(double y) { listenUnterkante_ = y; }
  // The visible height; true when the list is to scroll to its end.
  bool sichtHoeheGemessen(double h);
  // The count of messages changed; true when the list is to scroll to its end.
  bool anzahlGeaendert(int alt, int neu, bool letzteIstEigene);

  double listenUnterkante() const { return listenUnterkante_; }
  double sichtHoehe() const { return sichtHoehe_; }

 private:
  bool endeSichtbar() const { return sichtHoehe_ + kSpielraum >= listenUnterkante_; }

  std::shared_ptr<ModelClock> uhr_;
  double listenUnterkante_ = 0;
  double sichtHoehe_ = 0;
  std::optional<ModelClock::TimePoint> letzterZug_;  // none: the distant past
};

}  // namespace tavrin_app
