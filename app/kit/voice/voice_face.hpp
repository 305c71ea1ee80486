#pragma once
// The drawn face of a voice bubble: the play button, the waveform
// with the played part coloured, the time and the speed chip, as one picture.
// A chat shows many voice messages and reuses their rows while it scrolls: one
// item per face, fed by its model without bindings, keeps such a row about as
// light as a row of text. The views lay their (undrawn) controls on the rects
// it publishes.
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QString>
#include <vector>

#include "voice/voice_bubble_model.hpp"

namespace tavrin_app {

class VoiceFace : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(tavrin_app::VoiceBubbleModel* voice READ voice WRITE setVoice NOTIFY voiceChanged)
  // Inside an own (accent-filled) message: an outlined button in place of a
  // filled one.
  Q_PROPERTY(bool onAccent READ onAccent WRITE setOnAccent NOTIFY onAccentChanged)
  Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY styleChanged)
  Q_PROPERTY(QColor quiet READ quiet WRITE setQuiet NOTIFY styleChanged)
  // The glyph's colour on a filled button.
  Q_PROPERTY(QColor onTint READ onTint WRITE setOnTint NOTIFY styleChanged)
  Q_PROPERTY(QFont glyphFont READ glyphFont WRITE setGlyphFont NOTIFY styleChanged)
  Q_PROPERTY(QFont timeFont READ timeFont WRITE setTimeFont NOTIFY styleChanged)
  Q_PROPERTY(QFont rateFont READ rateFont WRITE setRateFont NOTIFY styleChanged)
  Q_PROPERTY(qreal buttonSize READ buttonSize WRITE setButtonSize NOTIFY styleChanged)
  // How the play button shows: dimmed while it cannot be used, lighter while
  // pressed.
  Q_PROPERTY(bool playEnabled READ playEnabled WRITE setPlayEnabled NOTIFY styleChanged)
  Q_PROPERTY(bool playPressed READ playPressed WRITE setPlayPressed NOTIFY styleChanged)
  Q_PROPERTY(QRectF playRect READ playRect NOTIFY layoutChanged)
  Q_PROPERTY(QRectF stripRect READ stripRect NOTIFY layoutChanged)
  Q_PROPERTY(QRectF chipRect READ chipRect NOTIFY layoutChanged)
  // The height of the controls' line with its margins.
  Q_PROPERTY(qreal lineHeight READ lineHeight NOTIFY layoutChanged)
  Q_PROPERTY(int barCount READ barCount NOTIFY barsChanged)
  // What is drawn, for those who cannot see it.
  Q_PROPERTY(QString timeText READ timeText NOTIFY textsChanged)
  Q_PROPERTY(QString rateText READ rateText NOTIFY textsChanged)
  Q_PROPERTY(bool showsPlaying READ showsPlaying NOTIFY textsChanged)

 public:
  explicit VoiceFace(QQuickItem* parent = nullptr);

  VoiceBubbleModel* voice() const { return voice_; }
  void setVoice(VoiceBubbleModel* voice);
  bool onAccent() const { return onAccent_; }
  void setOnAccent(bool onAccent);
  QColor tint() const { return tint_; }
  void setTint(const QColor& colour);
  QColor quiet() const { return quiet_; }
  void setQuiet(const QColor& colour);
  QColor onTint() const { return onTint_; }
  void setOnTint(const QColor& colour);
  QFont glyphFont() const { return glyphFont_; }
  void setGlyphFont(const QFont& font);
  QFont timeFont() const { return timeFont_; }
  void setTimeFont(const QFont& font);
  QFont rateFont() const { return rateFont_; }
  void setRateFont(const QFont& font);
  qreal buttonSize() const { return buttonSize_; }
  void setButtonSize(qreal size);
  bool playEnabled() const { return playEnabled_; }
  void setPlayEnabled(bool enabled);
  bool playPressed() const { return playPressed_; }
  void setPlayPressed(bool pressed);

  QRectF playRect() const { return playRect_; }
  QRectF stripRect() const { return stripRect_; }
  QRectF chipRect() const { return chipRect_; }
  qreal lineHeight() const { return lineHeight_; }
  int barCount() const { return static_cast<int>(levels_.size()); }
  QString timeText() const { return timeText_; }
  QString rateText() const { return rateText_; }
  bool showsPlaying() const { return playing_; }

  void paint(QPainter* painter) override;

 signals:
  void voiceChanged();
  void onAccentChanged();
  void styleChanged();
  void layoutChanged();
  void barsChanged();
  void textsChanged();

 protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

 private:
  // `layout`: the value moves the controls (a font, the button's size).
  template <class Value>
  void setStyle(Value& field, const Value& value, bool layout = false);
  void followPlayer();
  void readLevels();
  void readTexts();
  void readProgress();
  void layOut();
  QImage buttonPicture(qreal scale);
  QImage chipPicture(qreal scale);

  // A few pictures of one kind, by what they show: a reused row mostly shows
  // one of them again (own and others' messages, play and pause), and
  // drawing a circle costs more than placing its picture.
  template <class Key>
  class KeptPictures {
   public:
    template <class Draw>
    QImage take(const Key& key, Draw draw) {
      for (const auto& [kept, image] : pictures_)
        if (kept == key) return image;
      if (pictures_.size() >= kKept) pictures_.erase(pictures_.begin());
      pictures_.emplace_back(key, draw());
      return pictures_.back().second;
    }

   private:
    static constexpr std::size_t kKept = 4;
    std::vector<std::pair<Key, QImage>> pictures_;
  };
  struct ButtonLook {
    bool onAccent;
    bool playing;
    QColor tint;
    QColor onTint;
    QFont font;
    qreal size;
    qreal scale;
    bool operator==(const ButtonLook&) const = default;
  };
  struct ChipLook {
    QString text;
    QColor tint;
    QFont font;
    QSizeF size;
    qreal scale;
    bool operator==(const ChipLook&) const = default;
  };

  QPointer<VoiceBubbleModel> voice_;
  QList<QMetaObject::Connection> voiceLinks_;
  QList<QMetaObject::Connection> playerLinks_;
  bool onAccent_ = false;
  QColor tint_{0x0a, 0x84, 0xff};
  QColor quiet_{0x8e, 0x8e, 0x93};
  QColor onTint_{Qt::white};
  QFont glyphFont_;
  QFont timeFont_;
  QFont rateFont_;
  qreal buttonSize_ = 28;
  bool playEnabled_ = true;
  bool playPressed_ = false;

  QList<qreal> levels_;
  double progress_ = 0;
  bool playing_ = false;
  QString timeText_;
  QString rateText_;
  QRectF playRect_;
  QRectF stripRect_;
  QRectF timeRect_;
  QRectF chipRect_;
  qreal lineHeight_ = 0;
  KeptPictures<ButtonLook> buttonPictures_;
  KeptPictures<ChipLook> chipPictures_;
};

}  // namespace tavrin_app
