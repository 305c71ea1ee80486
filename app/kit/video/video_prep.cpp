/*
 * Reads local video files with FFmpeg, writes them anew as MP4 and takes poster pictures from
 * them. An upload is tried at falling sizes: each attempt opens the source afresh, runs it through
 * a single-use transcoder into a temporary file and is measured against the limit. Inside the
 * transcoder packets are decoded, pictures scaled, sound resampled and collected into
 * encoder-sized frames, and both are encoded and interleaved. Failures come back as empty results
 * instead of exceptions, and owning pointers release the FFmpeg objects on each path.
 */
#include "video/video_prep.hpp"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTransform>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>

#include "media/private_folder.hpp"
#include "video/upload_texts.hpp"
#include "xbind/app_proxies.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/display.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace tavrin_app {
namespace {

// Longest side of a poster, in pixels, before it is turned.
constexpr int kPosterBox = 640;
// 256 KiB, the most a poster's JPEG may take; posterJpeg() lowers the quality until it fits.
constexpr qsizetype kPosterMaxBytes = 262144;

struct InputCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
// The file opened with avio_open is not closed by freeing the context, so it is closed first,
// while the context still holds it.
struct OutputCloser {
  void operator()(AVFormatContext* c) const {
    if (c->pb) avio_closep(&c->pb);
    avformat_free_context(c);
  }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScaleCloser {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct ResampleCloser {
  void operator()(SwrContext* s) const { swr_free(&s); }
};
struct FifoCloser {
  void operator()(AVAudioFifo* f) const { av_audio_fifo_free(f); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Output = std::unique_ptr<AVFormatContext, OutputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecCloser>;
using Frame = std::unique_ptr<AVFrame, FrameCloser>;
using Packet = std::unique_ptr<AVPacket, PacketCloser>;
using Scale = std::unique_ptr<SwsContext, ScaleCloser>;
using Resample = std::unique_ptr<SwrContext, ResampleCloser>;
using Fifo = std::unique_ptr<AVAudioFifo, FifoCloser>;

// What a picked or recorded video may be: the containers of a camera or a
// phone and those the server itself takes. A playlist (HLS, concat, …) would
// make FFmpeg open further files or addresses: refused, as is every protocol
// but the file itself.
constexpr const char* kAcceptedContainers =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpeg,mpegts,ogg";

// FFmpeg writes to the terminal by itself, its encoders' statistics among
// it: only warnings and errors are kept, and they go to the application's
// own log.
void toApplicationLog(void*, int level, const char* format, va_list arguments) {
  // FFmpeg's levels grow with verbosity. Its level setting is applied by the default callback
  // only, so a callback of one's own has to filter for itself.
  if (level > AV_LOG_WARNING) return;
  char line[1024];
  std::vsnprintf(line, sizeof line, format, arguments);
  // Messages come with their line break, which the application's log adds by itself; lines that
  // are blank after trimming are dropped.
  const QByteArray text = QByteArray(line).trimmed();
  if (!text.isEmpty()) qWarning("FFmpeg: %s", text.constData());
}

// The callback is process-wide. Each opened input comes through here, and the flag makes one call,
// from whichever thread, set it.
void routeFfmpegLog() {
  static std::once_flag routed;
  std::call_once(routed, [] {
    av_log_set_level(AV_LOG_WARNING);
    av_log_set_callback(toApplicationLog);
  });
}

Input openInput(const QString& path) {
  routeFfmpegLog();
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "format_whitelist", kAcceptedContainers, 0);
  // The "file:" prefix keeps a colon in the name from reading as a protocol.
  const QByteArray url = "file:" + QFile::encodeName(path);
  AVFormatContext* raw = nullptr;
  const int opened = avformat_open_input(&raw, url.constData(), nullptr, &options);
  // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether or not the
  // opening succeeded.
  av_dict_free(&options);
  // avformat_open_input frees the context itself when it fails, so `raw` gets an owner only after
  // this check.
  if (opened < 0) return nullptr;
  Input input(raw);
  // Some containers say little in their header; this reads some packets ahead to fill in sizes,
  // rates and formats.
  if (avformat_find_stream_info(input.get(), nullptr) < 0) return nullptr;
  return input;
}

// The container's start in `stream`'s time base (0 when unknown): a clip whose
// timestamps start late is written from 0, and times asked for count from its
// start.
int64_t startOf(const AVFormatContext* input, const AVStream* stream) {
  if (input->start_time == AV_NOPTS_VALUE) return 0;
  // A start of 1.4 s is 1400000 in AV_TIME_BASE units and 126000 in a 1/90000 time base.
  return av_rescale_q(input->start_time, AV_TIME_BASE_Q, stream->time_base);
}

// None when FFmpeg has no decoder or it does not open. For the picture that ends the work; a sound
// track is left out instead.
Codec openDecoder(const AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  Codec context(avcodec_alloc_context3(codec));
  if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
    return nullptr;
  // Tells the decoder the unit of the packets' timestamps, which the codec parameters do not
  // carry.
  context->pkt_timebase = stream->time_base;
  if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
  return context;
}

// Gives 0, 90, 180 or 270 degrees clockwise, and 0 when there is no complete 3x3 matrix.
int rotationOf(const AVStream* stream) {
  size_t size = 0;
  const auto* matrix = reinterpret_cast<const int32_t*>(
      av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
  if (!matrix || size < 9 * sizeof(int32_t)) return 0;
  // The matrix turns counter-clockwise; the viewer's turn is clockwise.
  const double degrees = -av_display_rotation_get(matrix);
  // Rounded to quarter turns and brought into 0 to 3: a matrix angle of 90 becomes -90, quarter
  // -1, then 3, so 270.
  const int quarter = static_cast<int>(std::lround(degrees / 90.0));
  return ((quarter % 4) + 4) % 4 * 90;
}

// Shrinks, never enlarges: 1920x1080 in a 1280x720 box becomes 1280x720, 1080x1920 becomes
// 405x720, and 640x360 stays.
QSize fitted(QSize size, QSize box) {
  if (size.width() <= box.width() && size.height() <= box.height()) return size;
  return size.scaled(box, Qt::KeepAspectRatio);
}

// YUV 4:2:0 keeps one colour sample for two pixels in each direction, so odd sides do not work.
// 405x720 becomes 404x720, and a side of 1 becomes 2.
QSize evenAtLeastTwo(QSize size) {
  return {std::max(2, size.width() & ~1), std::max(2, size.height() & ~1)};
}

// How a frame's numbers stand for colours: the matrix (an AVColorSpace, whose
// values swscale's coefficient table takes as they are) and whether the full
// 0–255 range is used.
struct Colours {
  AVColorSpace matrix = AVCOL_SPC_SMPTE170M;
  bool full = false;
  bool operator==(const Colours&) const = default;
};

// What a player assumes of a picture that does not say (GStreamer, and the
// application's player on it): BT.709 above 576 lines, BT.601 up to that.
AVColorSpace usualMatrix(int height) {
  return height > 576 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
}

// A matrix swscale has coefficients for, else the usual one of the height.
AVColorSpace knownMatrix(AVColorSpace matrix, int height) {
  // Unspecified and RGB matrices, among others, end in the default, so the result can go straight
  // to sws_getCoefficients.
  switch (matrix) {
    case AVCOL_SPC_BT709:
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M:
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return matrix;
    default: return usualMatrix(height);
  }
}

// The primaries and transfer an MP4 states beside its matrix.
std::pair<AVColorPrimaries, AVColorTransferCharacteristic> tagsOf(AVColorSpace matrix) {
  switch (matrix) {
    case AVCOL_SPC_BT709: return {AVCOL_PRI_BT709, AVCOL_TRC_BT709};
    case AVCOL_SPC_BT470BG: return {AVCOL_PRI_BT470BG, AVCOL_TRC_SMPTE170M};
    case AVCOL_SPC_SMPTE240M: return {AVCOL_PRI_SMPTE240M, AVCOL_TRC_SMPTE240M};
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return {AVCOL_PRI_BT2020, AVCOL_TRC_BT2020_10};
    default: return {AVCOL_PRI_SMPTE170M, AVCOL_TRC_SMPTE170M};
  }
}

// These formats have the same layout as their plain YUV counterparts; the full range is part of
// the format itself.
bool isJpegRange(int format) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ411P: return true;
    default: return false;
  }
}

// The colours a decoded frame says it has (the decoder fills in the stream's
// and the container's tags), the usual ones where it says nothing.
Colours coloursOf(const AVFrame& frame) {
  Colours colours;
  colours.matrix = knownMatrix(frame.colorspace, frame.height);
  // An explicit range tag wins; the pixel format decides only when the tag says neither full nor
  // video range.
  colours.full = frame.color_range == AVCOL_RANGE_JPEG ||
                 (frame.color_range != AVCOL_RANGE_MPEG && isJpegRange(frame.format));
  return colours;
}

// Scales frames into one size and pixel format, reading each frame's colours
// as it states them and writing `target` (a YUV target's; RGB is full range
// by nature). Left to itself swscale takes every picture for BT.601.
class FrameScaler {
 public:
  FrameScaler(QSize size, AVPixelFormat format, int flags, Colours target = {})
      : size_(size), format_(format), flags_(flags), target_(target) {}

  // The caller provides planes large enough for the target size and format; the context is rebuilt
  // only when the frame differs from the last one in size, format or colours.
  bool scale(const AVFrame& frame, uint8_t* const planes[], const int strides[]) {
    const Source source{frame.width, frame.height, frame.format, coloursOf(frame)};
    if (!context_ || !(source == source_)) {
      // A stream may change its frame size or format midway: the scaler
      // follows each frame, never reading past a smaller one.
      context_.reset(sws_getContext(frame.width, frame.height,
                                    static_cast<AVPixelFormat>(frame.format), size_.width(),
                                    size_.height(), format_, flags_, nullptr, nullptr, nullptr));
      // A context whose colours could not be set is thrown away, since the next matching frame
      // would otherwise use it as if it were ready.
      if (!context_ || !describe(source.colours)) {
        context_.reset();
        return false;
      }
      source_ = source;
    }
    // swscale returns the number of lines written; fewer than the target's height counts as a
    // failure.
    return sws_scale(context_.get(), frame.data, frame.linesize, 0, frame.height, planes,
                     strides) == size_.height();
  }

 private:
  struct Source {
    int width = 0, height = 0, format = -1;
    Colours colours;
    bool operator==(const Source&) const = default;
  };

  // Reads the context's present settings first, so that brightness, contrast and saturation go
  // back in unchanged while matrices and ranges are replaced.
  bool describe(Colours source) {
    int* sourceTable = nullptr;
    int* targetTable = nullptr;
    int sourceFull = 0, targetFull = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(context_.get(), &sourceTable, &sourceFull, &targetTable,
                                 &targetFull, &brightness, &contrast, &saturation) < 0)
      return false;
    // Its result is no verdict: between two YUV formats of the same matrix
    // it reports -1 after it has taken the ranges.
    sws_setColorspaceDetails(context_.get(), sws_getCoefficients(source.matrix),
                             source.full ? 1 : 0, sws_getCoefficients(target_.matrix),
                             target_.full ? 1 : 0, brightness, contrast, saturation);
    return true;
  }

  QSize size_;
  AVPixelFormat format_;
  int flags_;
  Colours target_;
  Scale context_;
  // What context_ was built for; it counts only while context_ is set.
  Source source_;
};

// One source → MP4 run: H.264 in the target size, AAC stereo, no metadata.
class Transcoder {
 public:
  Transcoder(Input input, std::optional<QSize> box) : in_(std::move(input)), box_(box) {}

  // Good for one run. The order at the end matters: decoders give up their last frames, then the
  // resampler and the FIFO empty, then the encoders are drained, and the trailer comes last.
  bool run(const QString& target) {
    if (!openStreams() || !openOutput(target)) return false;
    Packet packet(av_packet_alloc());
    Frame frame(av_frame_alloc());
    if (!packet || !frame) return false;
    while (av_read_frame(in_.get(), packet.get()) >= 0) {
      const int index = packet->stream_index;
      bool ok = true;
      if (index == videoIn_)
        ok = decode(vDec_.get(), packet.get(), frame.get(), true);
      else if (index == audioIn_)
        ok = decode(aDec_.get(), packet.get(), frame.get(), false);
      // The same packet is used for each read, so its data is released before the next one fills
      // it.
      av_packet_unref(packet.get());
      if (!ok) return false;
    }
    // A null packet puts the decoder into draining: pictures it held back for reordering come out
    // now.
    if (!decode(vDec_.get(), nullptr, frame.get(), true)) return false;
    if (aDec_ && !decode(aDec_.get(), nullptr, frame.get(), false)) return false;
    // The resampler's rest goes into the FIFO first, then the FIFO gives up its incomplete last
    // frame. Both must come before the null frame, after which the encoder takes no more sound.
    if (aEnc_ && (!flushResampler() || !drainFifo(true))) return false;
    if (!encode(vEnc_.get(), nullptr, vOut_)) return false;
    if (aEnc_ && !encode(aEnc_.get(), nullptr, aOut_)) return false;
    // Writes the MP4's index; with faststart this is also when it is moved to the front.
    return av_write_trailer(out_.get()) >= 0;
  }

 private:
  bool openStreams() {
    videoIn_ = av_find_best_stream(in_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIn_ < 0) return false;
    vDec_ = openDecoder(in_->streams[videoIn_]);
    if (!vDec_) return false;
    audioIn_ = av_find_best_stream(in_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audioIn_ >= 0) {
      aDec_ = openDecoder(in_->streams[audioIn_]);
      // Sound that cannot be decoded does not spoil the clip: from here on a null aDec_ means that
      // the result is silent.
      if (!aDec_) audioIn_ = -1;
    }
    return true;
  }

  // Size and colours are settled before the video encoder opens, as it copies both. The header
  // comes last, because it needs the parameters of each output stream.
  bool openOutput(const QString& target) {
    AVFormatContext* raw = nullptr;
    // The muxer reads its file back by this name to move the index to the front.
    const QByteArray name = QFile::encodeName(target);
    if (avformat_alloc_output_context2(&raw, nullptr, "mp4", name.constData()) < 0) return false;
    out_.reset(raw);
    const QSize source(vDec_->width, vDec_->height);
    size_ = evenAtLeastTwo(box_ ? fitted(source, *box_) : source);
    // The source's own matrix, said outright: a smaller picture would
    // otherwise be guessed by its new size, and a change of matrix costs
    // swscale a full RGB picture in between. Only the range becomes the
    // video range H.264 players expect.
    written_ = {knownMatrix(vDec_->colorspace, vDec_->height), false};
    scaler_.emplace(size_, AV_PIX_FMT_YUV420P, SWS_BICUBIC, written_);
    if (!openVideoEncoder() || (aDec_ && !openAudioEncoder())) return false;
    if (avio_open(&out_->pb, name.constData(), AVIO_FLAG_WRITE) < 0) return false;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int written = avformat_write_header(out_.get(), &options);
    av_dict_free(&options);
    return written >= 0;
  }

  bool openVideoEncoder() {
    // libx264 is preferred because the preset and crf below are its options. The results of
    // setting them are ignored, so an encoder without them keeps its own defaults.
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) return false;
    vEnc_.reset(avcodec_alloc_context3(codec));
    const AVStream* source = in_->streams[videoIn_];
    AVRational rate = av_guess_frame_rate(in_.get(), const_cast<AVStream*>(source), nullptr);
    // Only a hint for the encoder when the rate is unknown; the pictures' times still come from
    // the source.
    if (rate.num <= 0 || rate.den <= 0) rate = {30, 1};
    vEnc_->width = size_.width();
    vEnc_->height = size_.height();
    vEnc_->pix_fmt = AV_PIX_FMT_YUV420P;
    // Using the source's time base lets timestamps pass to the encoder without conversion.
    vEnc_->time_base = source->time_base;
    vEnc_->framerate = rate;
    vEnc_->sample_aspect_ratio = {1, 1};
    vEnc_->colorspace = written_.matrix;
    std::tie(vEnc_->color_primaries, vEnc_->color_trc) = tagsOf(written_.matrix);
    vEnc_->color_range = AVCOL_RANGE_MPEG;
    // MP4 stores the codec's parameter sets once in its header, so the encoder must hand them over
    // there. This has to be set before avcodec_open2.
    if (out_->oformat->flags & AVFMT_GLOBALHEADER) vEnc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(vEnc_->priv_data, "preset", "veryfast", 0);
    av_opt_set(vEnc_->priv_data, "crf", "26", 0);
    if (avcodec_open2(vEnc_.get(), codec, nullptr) < 0) return false;
    AVStream* stream = avformat_new_stream(out_.get(), nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, vEnc_.get()) < 0) return false;
    // Only a wish: the muxer may choose another time base when it writes the header, which is why
    // encode() converts.
    stream->time_base = vEnc_->time_base;
    // The picture's turn is no metadata: without it a portrait clip plays sideways.
    size_t size = 0;
    if (const uint8_t* matrix = av_stream_get_side_data(source, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
      if (uint8_t* copy = av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, size))
        std::memcpy(copy, matrix, size);
    }
    vOut_ = stream->index;
    videoStart_ = startOf(in_.get(), source);
    return true;
  }

  bool openAudioEncoder() {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) return false;
    aEnc_.reset(avcodec_alloc_context3(codec));
    // Planar float is what FFmpeg's own AAC encoder takes; the resampler turns the decoder's
    // format into it.
    aEnc_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    aEnc_->sample_rate = aDec_->sample_rate > 0 ? aDec_->sample_rate : 44100;
    // The output is stereo whatever the source has: mono is spread over both channels and surround
    // is mixed down.
    av_channel_layout_default(&aEnc_->ch_layout, 2);
    aEnc_->bit_rate = 128000;
    // One tick is one sample, so a frame's length in samples is also its length in time.
    aEnc_->time_base = {1, aEnc_->sample_rate};
    if (out_->oformat->flags & AVFMT_GLOBALHEADER) aEnc_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(aEnc_.get(), codec, nullptr) < 0) return false;
    AVStream* stream = avformat_new_stream(out_.get(), nullptr);
    if (!stream || avcodec_parameters_from_context(stream->codecpar, aEnc_.get()) < 0) return false;
    stream->time_base = aEnc_->time_base;
    aOut_ = stream->index;
    SwrContext* raw = nullptr;
    if (swr_alloc_set_opts2(&raw, &aEnc_->ch_layout, aEnc_->sample_fmt, aEnc_->sample_rate,
                            &aDec_->ch_layout, aDec_->sample_fmt, aDec_->sample_rate, 0,
                            nullptr) < 0)
      return false;
    resample_.reset(raw);
    if (swr_init(resample_.get()) < 0) return false;
    // 1024 samples is only the starting room; the FIFO grows when more is written.
    fifo_.reset(av_audio_fifo_alloc(aEnc_->sample_fmt, aEnc_->ch_layout.nb_channels, 1024));
    return fifo_ != nullptr;
  }

  // Sends one packet, or null to drain, and passes on each frame that comes out. Since it empties
  // the decoder before returning, the next packet finds room.
  bool decode(AVCodecContext* decoder, const AVPacket* packet, AVFrame* frame, bool video) {
    // A refused null packet does not return here: the loop below still collects what the decoder
    // has left.
    if (avcodec_send_packet(decoder, packet) < 0 && packet) return true;  // skip a bad packet
    while (true) {
      const int got = avcodec_receive_frame(decoder, frame);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return false;
      const bool ok = video ? sendVideo(frame) : sendAudio(frame);
      av_frame_unref(frame);
      if (!ok) return false;
    }
  }

  bool sendVideo(const AVFrame* decoded) {
    Frame frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = size_.width();
    frame->height = size_.height();
    frame->colorspace = written_.matrix;
    frame->color_range = AVCOL_RANGE_MPEG;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
    if (!scaler_->scale(*decoded, frame->data, frame->linesize)) return false;
    // With a start of 126000, a picture stamped 129000 is written at 3000. One without a timestamp
    // takes the next free tick.
    const int64_t pts = decoded->best_effort_timestamp != AV_NOPTS_VALUE
                            ? decoded->best_effort_timestamp - videoStart_
                            : nextPts_;
    // The encoder refuses a timestamp twice.
    frame->pts = std::max(pts, nextPts_);
    nextPts_ = frame->pts + 1;
    return encode(vEnc_.get(), frame.get(), vOut_);
  }

  bool sendAudio(const AVFrame* decoded) {
    // Sound starts where it starts against the picture, counted from the
    // container's start like the picture.
    if (!audioStarted_) {
      // Only the first decoded frame sets the position; after that drainFifo() counts samples.
      audioStarted_ = true;
      const AVStream* stream = in_->streams[audioIn_];
      // A first sound 0.5 s after the start gives 24000 at 48000 Hz; sound from before the start
      // is set to 0.
      if (decoded->best_effort_timestamp != AV_NOPTS_VALUE)
        audioPts_ = std::max<int64_t>(
            0, av_rescale_q(decoded->best_effort_timestamp - startOf(in_.get(), stream),
                            stream->time_base, aEnc_->time_base));
    }
    // An upper bound that includes samples still held in the resampler; the real count is what
    // swr_convert returns.
    const int room = swr_get_out_samples(resample_.get(), decoded->nb_samples);
    Frame converted(av_frame_alloc());
    converted->format = aEnc_->sample_fmt;
    converted->sample_rate = aEnc_->sample_rate;
    av_channel_layout_copy(&converted->ch_layout, &aEnc_->ch_layout);
    // A buffer for zero samples cannot be allocated, so at least one is asked for.
    converted->nb_samples = std::max(room, 1);
    if (av_frame_get_buffer(converted.get(), 0) < 0) return false;
    const int made =
        swr_convert(resample_.get(), converted->data, converted->nb_samples,
                    const_cast<const uint8_t**>(decoded->extended_data), decoded->nb_samples);
    if (made < 0) return false;
    if (made > 0 &&
        av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(converted->data), made) < made)
      return false;
    // Decoded frames rarely have the length the encoder wants, so only full ones leave the FIFO
    // here and the rest waits for more sound.
    return drainFifo(false);
  }

  // The resampler holds back the last few samples of its filter: without them
  // the sound ends early.
  bool flushResampler() {
    while (true) {
      Frame converted(av_frame_alloc());
      converted->format = aEnc_->sample_fmt;
      converted->sample_rate = aEnc_->sample_rate;
      av_channel_layout_copy(&converted->ch_layout, &aEnc_->ch_layout);
      converted->nb_samples = std::max(swr_get_out_samples(resample_.get(), 0), 1);
      if (av_frame_get_buffer(converted.get(), 0) < 0) return false;
      // Null input asks for what is still held; the loop ends when nothing more comes out.
      const int made =
          swr_convert(resample_.get(), converted->data, converted->nb_samples, nullptr, 0);
      if (made < 0) return false;
      if (made == 0) return true;
      if (av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(converted->data), made) < made)
        return false;
    }
  }

  // With 2500 samples waiting and frames of 1024, two frames go out and 452 samples stay. With
  // `all` they follow as a third, shorter frame, which the encoder accepts only as the last.
  bool drainFifo(bool all) {
    // A frame size of 0 means that the encoder takes any length; 1024 is used then.
    const int size = aEnc_->frame_size > 0 ? aEnc_->frame_size : 1024;
    while (av_audio_fifo_size(fifo_.get()) >= size ||
           (all && av_audio_fifo_size(fifo_.get()) > 0)) {
      const int count = std::min(size, av_audio_fifo_size(fifo_.get()));
      Frame frame(av_frame_alloc());
      frame->format = aEnc_->sample_fmt;
      frame->sample_rate = aEnc_->sample_rate;
      av_channel_layout_copy(&frame->ch_layout, &aEnc_->ch_layout);
      frame->nb_samples = count;
      if (av_frame_get_buffer(frame.get(), 0) < 0) return false;
      if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data), count) < count)
        return false;
      frame->pts = audioPts_;
      // The next frame starts where this one ends, so the sound has no gaps or overlaps of its
      // own.
      audioPts_ += count;
      if (!encode(aEnc_.get(), frame.get(), aOut_)) return false;
    }
    return true;
  }

  // A frame may yield no packet at first and several later, so all that are ready are collected. A
  // null frame tells the encoder to give up its last ones, and nothing may be sent to it
  // afterwards.
  bool encode(AVCodecContext* encoder, const AVFrame* frame, int streamIndex) {
    if (avcodec_send_frame(encoder, frame) < 0) return false;
    Packet packet(av_packet_alloc());
    while (true) {
      const int got = avcodec_receive_packet(encoder, packet.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return false;
      packet->stream_index = streamIndex;
      // Tick 1 of a 1/30 encoder becomes 512 if the muxer chose 1/15360; unconverted, the clip
      // would run at the wrong speed.
      av_packet_rescale_ts(packet.get(), encoder->time_base, out_->streams[streamIndex]->time_base);
      // The muxer orders sound and picture by time and takes over the packet's data, leaving it
      // blank for the next turn.
      if (av_interleaved_write_frame(out_.get(), packet.get()) < 0) return false;
    }
  }

  Input in_;
  std::optional<QSize> box_;
  Output out_;
  QSize size_;
  int videoIn_ = -1;
  int audioIn_ = -1;
  int vOut_ = -1;
  int aOut_ = -1;
  // aDec_ and aEnc_ stay null when the result has no sound; the audio steps in run() depend on
  // that.
  Codec vDec_, aDec_, vEnc_, aEnc_;
  std::optional<FrameScaler> scaler_;
  Colours written_;
  Resample resample_;
  Fifo fifo_;
  int64_t videoStart_ = 0;
  // The lowest timestamp the next picture may have, in the video encoder's time base.
  int64_t nextPts_ = 0;
  // Start of the next sound frame, counted in samples.
  int64_t audioPts_ = 0;
  bool audioStarted_ = false;
};

}  // namespace

const std::vector<QSize>& shrinkLadder() {
  // Largest first, so the first result under the limit is also the largest picture. The boxes keep
  // the shape of the clip: 1920x1080 in the last one becomes 640x360.
  static const std::vector<QSize> ladder{{1280, 720}, {960, 540}, {640, 480}};
  return ladder;
}

std::optional<QString> encodeMp4(const QString& source, std::optional<QSize> box,
                                 PrivateFolder& folder) {
  // Opened before the temporary file is made, so an unreadable source leaves nothing behind.
  Input input = openInput(source);
  if (!input) return std::nullopt;
  auto file = folder.createTemporaryFile(QStringLiteral(".mp4"));
  if (!file) return std::nullopt;
  // The muxer opens the file by its path, so the descriptor is not needed.
  file->fd = UniqueFd();
  Transcoder transcoder(std::move(input), box);
  const bool done = transcoder.run(file->path);
  if (!done) {
    // A run that broke off may have written part of a file; its name is removed before the failure
    // is reported.
    QFile::remove(file->path);
    return std::nullopt;
  }
  return file->path;
}

// Returns the path of the first result within the limit, which is then the caller's to remove;
// results that are too large are deleted here.
std::optional<QString> shrinkVideoForUpload(const QString& source, std::optional<qint64> limit,
                                            PrivateFolder& folder,
                                            const std::vector<QSize>& ladder) {
  const qint64 bound = limit.value_or(binding::uploadMaxBytes());
  // A picture already inside a box comes out of every larger box the same:
  // each size is encoded once.
  const auto facts = readVideoFacts(source);
  std::vector<QSize> tried;
  for (const QSize& box : ladder) {
    if (facts && facts->stored.isValid()) {
      // Works out the size as the transcoder does: an 800x450 clip gives 800x450 for both 1280x720
      // and 960x540, so the second is skipped, while 640x480 gives 640x360.
      const QSize size = evenAtLeastTwo(fitted(facts->stored, box));
      if (std::find(tried.begin(), tried.end(), size) != tried.end()) continue;
      tried.push_back(size);
    }
    const auto output = encodeMp4(source, box, folder);
    // A failed attempt does not end the search; a smaller size may still work.
    if (!output) continue;
    const auto size = fileSize(*output);
    // An output that cannot be measured counts as too large.
    if (size && *size <= bound) return output;
    QFile::remove(*output);
  }
  return std::nullopt;
}

std::optional<QString> convertToMp4(const QString& source, PrivateFolder& folder) {
  return encodeMp4(source, std::nullopt, folder);
}

std::optional<VideoFacts> readVideoFacts(const QString& path) {
  Input input = openInput(path);
  if (!input) return std::nullopt;
  const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return std::nullopt;
  const AVStream* stream = input->streams[index];
  VideoFacts facts;
  // The container's length is preferred and the stream's is the fallback: 270000 ticks of 1/90000
  // are 3 s.
  if (input->duration > 0)
    facts.seconds = static_cast<double>(input->duration) / AV_TIME_BASE;
  else if (stream->duration > 0)
    facts.seconds = stream->duration * av_q2d(stream->time_base);
  // The size as stored, before any turn; uploadMediaFromFacts() swaps the sides where the rotation
  // asks for it.
  facts.stored = QSize(stream->codecpar->width, stream->codecpar->height);
  facts.rotation = rotationOf(stream);
  return facts;
}

// One second in, or the middle of a clip of up to 2 s: 10 gives 1.0 and 1.5 gives 0.75. Zero,
// negative and NaN lengths give 0.
double posterTime(double seconds) {
  if (seconds > 2.0) return 1.0;
  const double half = seconds * 0.5;
  return half > 0 ? half : 0;
}

std::optional<binding::FfiUploadMedia> uploadMediaFromFacts(const VideoFacts& facts,
                                                            const QImage& poster) {
  binding::FfiUploadMedia media;
  if (!poster.isNull()) {
    // A poster that cannot be made small enough is left out; the other facts are still passed on.
    if (auto jpeg = posterJpeg(poster))
      media.poster = std::vector<std::uint8_t>(jpeg->begin(), jpeg->end());
  }
  if (facts.seconds > 0) media.duration = static_cast<std::int64_t>(std::round(facts.seconds));
  // A 1920x1080 clip turned by 90 degrees is announced as 1080x1920, the way the viewer sees it. A
  // side of 0 is left unset.
  const bool turned = facts.rotation == 90 || facts.rotation == 270;
  const int width = std::abs(turned ? facts.stored.height() : facts.stored.width());
  const int height = std::abs(turned ? facts.stored.width() : facts.stored.height());
  if (width != 0) media.width = width;
  if (height != 0) media.height = height;
  return media;
}

// Only unreadable facts make this fail. The poster opens the file a second time and may come back
// empty.
std::optional<binding::FfiUploadMedia> videoUploadMedia(const QString& path) {
  const auto facts = readVideoFacts(path);
  if (!facts) return std::nullopt;
  return uploadMediaFromFacts(*facts,
                              posterFrame(path, posterTime(facts->seconds), facts->rotation));
}

QImage posterFrame(const QString& path, double seconds, int rotation) {
  Input input = openInput(path);
  if (!input) return {};
  const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) return {};
  const AVStream* stream = input->streams[index];
  Codec decoder = openDecoder(stream);
  if (!decoder) return {};
  // One second at 1/90000 is 90000 ticks; with a container start of 126000 the target is 216000.
  const auto target =
      startOf(input.get(), stream) + static_cast<int64_t>(seconds / av_q2d(stream->time_base));
  // Goes back to a key frame at or before the target, since decoding cannot start between key
  // frames. The loop below then decodes forward to the time asked for.
  if (seconds > 0) av_seek_frame(input.get(), index, target, AVSEEK_FLAG_BACKWARD);
  Packet packet(av_packet_alloc());
  Frame frame(av_frame_alloc());
  Frame chosen;
  bool flushed = false;
  while (!chosen && !flushed) {
    const bool read = av_read_frame(input.get(), packet.get()) >= 0;
    if (read && packet->stream_index != index) {
      av_packet_unref(packet.get());
      continue;
    }
    // At the end of the file a null packet makes the decoder release the frames it still holds.
    avcodec_send_packet(decoder.get(), read ? packet.get() : nullptr);
    if (read) av_packet_unref(packet.get());
    flushed = !read;
    while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
      const int64_t pts = frame->best_effort_timestamp;
      // The first frame at the time asked for, or the last one before the end.
      chosen.reset(av_frame_clone(frame.get()));
      av_frame_unref(frame.get());
      // A frame without a timestamp cannot be compared with the target, so it is taken at once.
      if (pts == AV_NOPTS_VALUE || pts >= target) break;
      // Before the end of the file a frame that is too early is dropped. While draining it stays
      // until a later one replaces it, so a target past the end can still give a picture.
      if (!flushed) chosen.reset();
    }
  }
  if (!chosen) return {};
  const QSize size =
      evenAtLeastTwo(fitted(QSize(chosen->width, chosen->height), QSize(kPosterBox, kPosterBox)));
  FrameScaler scaler(size, AV_PIX_FMT_RGB24, SWS_BILINEAR);
  QImage image(size, QImage::Format_RGB888);
  uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
  // QImage pads its rows to four bytes: 638 pixels of three bytes take 1916 bytes, not 1914. The
  // scaler therefore needs the image's own row length.
  int strides[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
  if (!scaler.scale(*chosen, planes, strides)) return {};
  // Turned after scaling, when there are fewer pixels to move. QTransform turns clockwise on
  // screen, the same direction as rotationOf().
  if (rotation != 0) image = image.transformed(QTransform().rotate(rotation));
  return image;
}

std::optional<QByteArray> posterJpeg(const QImage& frame) {
  // The first quality that stays within kPosterMaxBytes wins. An image that cannot be written, or
  // is still too large at 25, gives none.
  for (const int quality : {80, 60, 40, 25}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(frame)) continue;
    if (bytes.size() <= kPosterMaxBytes) return bytes;
  }
  return std::nullopt;
}

}  // namespace tavrin_app
