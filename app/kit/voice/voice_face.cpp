/*
 * Turns a voice message's model and player into cached values, then paints from those alone.
 * Signals of the model and its player lead to the read functions, which fetch a value again,
 * return when it is unchanged, and otherwise store it and ask for a repaint. Text, font, button
 * size and item size also pass through layOut, which computes the rects that paint and the picture
 * functions use. A change of model relinks its player too, since the player's signals are
 * connected separately. Button and chip are drawn once per look into images and then only placed.
 */
#include "voice/voice_face.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

// The model holds its session by QPointer, which needs the whole type.
#include "session/session_model.hpp"
#include "voice/voice_player.hpp"
#include "voice/waveform_strip.hpp"

namespace tavrin_app {

namespace {
constexpr qreal kPaddingX = 10;
constexpr qreal kPaddingY = 6;
constexpr qreal kSpacing = 10;
constexpr qreal kStripHeight = 26;
constexpr qreal kMinimumTimeWidth = 38;
constexpr qreal kChipPaddingX = 12;
constexpr qreal kChipPaddingY = 6;
constexpr qreal kOutlineWidth = 1.5;
constexpr double kDisabledOpacity = 0.35;
constexpr double kPressedOpacity = 0.6;

// Multiplies the alpha the colour already has instead of replacing it: a colour at 0.5 with a
// factor of 0.35 ends at 0.175.
QColor withAlpha(QColor colour, double alpha) {
  colour.setAlphaF(static_cast<float>(colour.alphaF() * alpha));
  return colour;
}

}  // namespace

// Lays out at once, so that lineHeight is usable before a model or a width arrives: at least 40
// with the default button, 28 plus a margin of 6 above and below.
VoiceFace::VoiceFace(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  layOut();
}

// An equal value ends here without signal or repaint. The repaint does not depend on layOut
// finding a difference, because a new font can change the drawing while every rect stays the same.
template <class Value>
void VoiceFace::setStyle(Value& field, const Value& value, bool layout) {
  if (field == value) return;
  field = value;
  emit styleChanged();
  if (layout) layOut();
  update();
}

// The outlined and the filled button take the same square, so this needs a repaint but no new
// layout.
void VoiceFace::setOnAccent(bool onAccent) {
  if (onAccent == onAccent_) return;
  onAccent_ = onAccent;
  emit onAccentChanged();
  update();
}
void VoiceFace::setTint(const QColor& colour) { setStyle(tint_, colour); }
void VoiceFace::setQuiet(const QColor& colour) { setStyle(quiet_, colour); }
void VoiceFace::setOnTint(const QColor& colour) { setStyle(onTint_, colour); }
void VoiceFace::setGlyphFont(const QFont& font) { setStyle(glyphFont_, font); }
void VoiceFace::setTimeFont(const QFont& font) { setStyle(timeFont_, font, true); }
void VoiceFace::setRateFont(const QFont& font) { setStyle(rateFont_, font, true); }
void VoiceFace::setButtonSize(qreal size) { setStyle(buttonSize_, size, true); }
void VoiceFace::setPlayEnabled(bool enabled) { setStyle(playEnabled_, enabled); }
void VoiceFace::setPlayPressed(bool pressed) { setStyle(playPressed_, pressed); }

void VoiceFace::setVoice(VoiceBubbleModel* voice) {
  if (voice == voice_) return;
  // Links are cut by their stored handles, not through voice_, which is already null if the old
  // model was destroyed. Without this, an earlier model would keep triggering reads after the row
  // was reused.
  for (const auto& link : voiceLinks_) disconnect(link);
  voiceLinks_.clear();
  voice_ = voice;
  if (voice_) {
    voiceLinks_ = {
        connect(voice_, &VoiceBubbleModel::attachmentChanged, this, &VoiceFace::readLevels),
        connect(voice_, &VoiceBubbleModel::timeTextChanged, this, &VoiceFace::readTexts),
        connect(voice_, &VoiceBubbleModel::playerChanged, this, &VoiceFace::followPlayer),
    };
  }
  emit voiceChanged();
  readLevels();
  followPlayer();
}

// Runs for a new model and also when the same model changes its player, so the links to the former
// player must go first. With no player, the reads below fall back to an empty rate, not playing,
// and progress 0.
void VoiceFace::followPlayer() {
  for (const auto& link : playerLinks_) disconnect(link);
  playerLinks_.clear();
  if (VoicePlayer* player = voice_ ? voice_->player() : nullptr) {
    playerLinks_ = {
        connect(player, &VoicePlayer::progressChanged, this, &VoiceFace::readProgress),
        connect(player, &VoicePlayer::isPlayingChanged, this, &VoiceFace::readTexts),
        connect(player, &VoicePlayer::rateChanged, this, &VoiceFace::readTexts),
    };
  }
  readTexts();
  readProgress();
}

void VoiceFace::readLevels() {
  QList<qreal> levels = voice_ ? voice_->levels() : QList<qreal>{};
  // Not QList's ==: Qt 6.4 hands memcmp a null pointer for empty lists.
  if (std::equal(levels.begin(), levels.end(), levels_.begin(), levels_.end())) return;
  levels_ = std::move(levels);
  emit barsChanged();
  update();
}

// Time, rate and play state are compared together, so one change gives one textsChanged. The
// layout follows because a wider time or chip text takes its width from the waveform.
void VoiceFace::readTexts() {
  const VoicePlayer* player = voice_ ? voice_->player() : nullptr;
  QString time = voice_ ? voice_->timeText() : QString();
  QString rate = player ? player->rateLabel() : QString();
  const bool playing = player && player->isPlaying();
  if (time == timeText_ && rate == rateText_ && playing == playing_) return;
  timeText_ = std::move(time);
  rateText_ = std::move(rate);
  playing_ = playing;
  emit textsChanged();
  layOut();
  update();
}

void VoiceFace::readProgress() {
  const VoicePlayer* player = voice_ ? voice_->player() : nullptr;
  const double progress = player ? player->progress() : 0.0;
  if (progress == progress_) return;
  // An empty strip still draws its one flat bar.
  const int bars = std::max(barCount(), 1);
  const bool changesBars =
      waveformPlayedBars(bars, progress) != waveformPlayedBars(bars, progress_);
  // Stored even when no bar changes, so a repaint for another reason draws the latest progress.
  progress_ = progress;
  // Only a bar that changes colour needs a new picture.
  if (changesBars) update();
}

// A mere move changes no rect, as they are relative to the item. layOut reads the width but never
// the height, so a view can bind its height to lineHeight without a loop.
void VoiceFace::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) layOut();
}

// The controls on one line, centred on it: button, waveform (what is left),
// time (at least 38 wide, right-aligned) and chip, 10 apart.
void VoiceFace::layOut() {
  const QFontMetricsF time(timeFont_);
  const QFontMetricsF rate(rateFont_);
  const qreal timeWidth = std::max(kMinimumTimeWidth, std::ceil(time.horizontalAdvance(timeText_)));
  const QSizeF chip(std::ceil(rate.horizontalAdvance(rateText_)) + kChipPaddingX,
                    std::ceil(rate.height()) + kChipPaddingY);
  const qreal line = std::max({buttonSize_, kStripHeight, std::ceil(time.height()), chip.height()});
  const qreal middle = kPaddingY + line / 2;
  const qreal rowWidth = width() - 2 * kPaddingX;
  // At width 300 with a button of 28, a time of 38 and a chip of 32, the row has 280 and the strip
  // gets 280 - 28 - 38 - 32 - 30 = 152. The controls then start at 10, 48, 210 and 258, and the
  // chip ends at 290. When the row is too narrow the strip stops at 0 and the later controls run
  // past the right margin.
  const qreal stripWidth =
      std::max(0.0, rowWidth - buttonSize_ - timeWidth - chip.width() - 3 * kSpacing);

  qreal x = kPaddingX;
  // Each call moves x past the control and one gap, so the order of the calls below is the order
  // on screen.
  const auto place = [&x, middle](qreal w, qreal h) {
    const QRectF placed(x, middle - h / 2, w, h);
    x += w + kSpacing;
    return placed;
  };
  const QRectF play = place(buttonSize_, buttonSize_);
  const QRectF strip = place(stripWidth, kStripHeight);
  // Stored ahead of the comparison because no property publishes it: only paint reads it.
  timeRect_ = place(timeWidth, line);
  const QRectF chipArea = place(chip.width(), chip.height());
  const qreal lineHeight = line + 2 * kPaddingY;
  // Keeps views from laying out their controls again for nothing: two times that both measure
  // under 38 give identical rects.
  if (play == playRect_ && strip == stripRect_ && chipArea == chipRect_ &&
      lineHeight == lineHeight_) {
    return;
  }
  // All published values are in place before the one signal, so a listener never reads a mix of
  // old and new rects.
  playRect_ = play;
  stripRect_ = strip;
  chipRect_ = chipArea;
  lineHeight_ = lineHeight;
  emit layoutChanged();
}

void VoiceFace::paint(QPainter* painter) {
  const qreal scale = painter->device()->devicePixelRatioF();
  // Opacity is applied while placing the picture, so pressed and disabled need no cached pictures
  // of their own. Disabled wins over pressed, and the reset below keeps the dimming off the other
  // controls.
  painter->setOpacity(!playEnabled_ ? kDisabledOpacity : playPressed_ ? kPressedOpacity : 1.0);
  painter->drawImage(playRect_.topLeft(), buttonPicture(scale));
  painter->setOpacity(1.0);
  paintWaveformBars(*painter, stripRect_, levels_, progress_, tint_, withAlpha(quiet_, 0.35));
  painter->setFont(timeFont_);
  painter->setPen(quiet_);
  painter->drawText(timeRect_, Qt::AlignRight | Qt::AlignVCenter, timeText_);
  painter->drawImage(chipRect_.topLeft(), chipPicture(scale));
}

namespace {
// Sized in device pixels but painted in logical units: a 28 button at scale 1.5 gets 42 pixels,
// and the painter still sees 28. At least one pixel is kept because a painter cannot open an empty
// image. The fill is needed since a new QImage holds uninitialised memory.
QImage blankPicture(QSizeF size, qreal scale) {
  QImage image((size * scale).toSize().expandedTo(QSize(1, 1)),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  return image;
}
}  // namespace

// Filled with a light glyph on others' messages, outlined on one's own.
QImage VoiceFace::buttonPicture(qreal scale) {
  // The key must hold every value the drawing below reads; one left out would bring back an
  // outdated picture after it changed.
  const ButtonLook look{onAccent_, playing_, tint_, onTint_, glyphFont_, buttonSize_, scale};
  return buttonPictures_.take(look, [this, scale] {
    const QRectF area(0, 0, buttonSize_, buttonSize_);
    QImage image = blankPicture(area.size(), scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (onAccent_) {
      painter.setPen(QPen(tint_, kOutlineWidth));
      // A pen is centred on its path, so half its width, 0.75, is taken off each side: a button of
      // 28 gets an ellipse of 26.5 whose outer edge just reaches the area.
      const qreal inset = kOutlineWidth / 2;
      painter.drawEllipse(area.adjusted(inset, inset, -inset, -inset));
    } else {
      painter.setPen(Qt::NoPen);
      painter.setBrush(tint_);
      painter.drawEllipse(area);
    }
    painter.setFont(glyphFont_);
    painter.setPen(onAccent_ ? tint_ : onTint_);
    painter.drawText(area, Qt::AlignCenter, playing_ ? QStringLiteral("❚❚") : QStringLiteral("▶"));
    return image;
  });
}

// Uses the size layOut stored, so the layout must be current when the text or font changes.
// Without a player the text is empty and the chip is only its padding, 12 wide.
QImage VoiceFace::chipPicture(qreal scale) {
  const ChipLook look{rateText_, tint_, rateFont_, chipRect_.size(), scale};
  return chipPictures_.take(look, [this, scale] {
    const QRectF area(QPointF(0, 0), chipRect_.size());
    QImage image = blankPicture(area.size(), scale);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(tint_, 0.2));
    const qreal radius = area.height() / 2;
    painter.drawRoundedRect(area, radius, radius);
    painter.setFont(rateFont_);
    painter.setPen(tint_);
    painter.drawText(area, Qt::AlignCenter, rateText_);
    return image;
  });
}

}  // namespace tavrin_app
