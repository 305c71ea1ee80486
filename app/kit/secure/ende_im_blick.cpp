/*
 * Decides, from the last measurements and the clock, when the list scrolls to its end.
 */
#include "secure/ende_im_blick.hpp"

namespace tavrin_app {

bool EndeImBlick::sichtHoeheGemessen(double h) {
  // Asked before the new height is stored: with the edge at 605, shrinking from 600 to 300 still
  // scrolls.
  const bool warSichtbar = endeSichtbar();
  sichtHoehe_ = h;
  return warSichtbar;
}

bool EndeImBlick::anzahlGeaendert(int alt, int neu, bool letzteIstEigene) {
  if (neu <= alt || neu == 0) return false;
  const auto jetzt = uhr_->now();
  const bool folgen =
      endeSichtbar() || letzteIstEigene || (letzterZug_ && jetzt - *letzterZug_ < kNachlauf);
  if (folgen) letzterZug_ = jetzt;
  return folgen;
}

}  // namespace tavrin_app
