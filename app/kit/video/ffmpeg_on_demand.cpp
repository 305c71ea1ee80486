// FFmpeg's libraries, loaded the first time a video is prepared: they pull
// in about a hundred codec libraries, which would otherwise all load (and
// cost their memory) at every start.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "media/on_demand_library.hpp"

namespace {

// Builds the file name a shared library carries on Linux for one major version: with a major of
// 60, "avcodec" becomes libavcodec.so.60. AV_STRINGIFY expands its argument before quoting it, so
// the number goes in and not the macro's name. `name` has to be a string literal, as the compiler
// joins the pieces. The major comes from the headers compiled in here, because struct layouts such
// as AVFrame's may change between majors and a library of another one would read them differently.
#define TAVRIN_SONAME(name, major) "lib" name ".so." AV_STRINGIFY(major)

// Kept for the life of the process, like any library linked at start.
void* onDemandEntry(const char* name) {
  // The first call opens all five libraries, in this order and whatever `name` is; later calls
  // reuse the handles, and threads that arrive during the first one wait for each static to be
  // set. RTLD_NOW binds the functions here, so one that cannot be resolved makes dlopen give null
  // instead of ending the process at some later call. That null is kept too: a failed open is not
  // tried again before the next start. libavutil goes first because the other four are linked
  // against it.
  static void* const avutil =
      dlopen(TAVRIN_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
  // The same dlopen also loads what a library is linked against, so the external codecs of
  // libavcodec arrive here. If one of them is missing, the whole open fails and this handle is
  // null, while the one for avutil stays usable.
  static void* const avcodec =
      dlopen(TAVRIN_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
  // Each library counts its own majors, so the version macro has to be that of the same library:
  // with avformat at 60 and avutil at 58, the names are libavformat.so.60 and libavutil.so.58.
  // libavformat itself is linked against libavcodec, which is open by now if the step before
  // succeeded.
  static void* const avformat =
      dlopen(TAVRIN_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
  // Where libavcodec was built to use libswresample, the library is in the process already; dlopen
  // then returns a handle to that same copy and counts one more reference instead of loading it
  // twice.
  static void* const swresample =
      dlopen(TAVRIN_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
  // RTLD_LOCAL keeps the names of these libraries out of the global scope, so that unrelated
  // libraries loaded later do not bind to them by chance. For the same reason a lookup has to go
  // through a handle, and each one is kept.
  static void* const swscale =
      dlopen(TAVRIN_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
  // The handles go along together because a function's prefix does not tell its library:
  // av_frame_alloc is in libavutil, av_packet_alloc in libavcodec and av_read_frame in
  // libavformat. A library that could not be opened stands in this list as null.
  return tavrin_app::on_demand::entryFrom({avutil, avcodec, avformat, swresample, swscale}, name);
}

}  // namespace

// Each entry gives the return type, the function's name, the parameter list with types and then
// the bare names to pass on. The two lists stand in parentheses so that their commas do not split
// the macro's arguments; an empty one is written (void) and (). Keep the names in parameter order:
// swapping srcW and srcH in sws_getContext would still compile, as both are int. A variadic
// function does not fit, since its extra arguments have no names to pass on. One from a sixth
// library also needs a handle in onDemandEntry.
TAVRIN_ON_DEMAND(AVAudioFifo*, av_audio_fifo_alloc,
                 (enum AVSampleFormat sample_fmt, int channels, int nb_samples),
                 (sample_fmt, channels, nb_samples))
TAVRIN_ON_DEMAND(void, av_audio_fifo_free, (AVAudioFifo * af), (af))
TAVRIN_ON_DEMAND(int, av_audio_fifo_read, (AVAudioFifo * af, void** data, int nb_samples),
                 (af, data, nb_samples))
TAVRIN_ON_DEMAND(int, av_audio_fifo_size, (AVAudioFifo * af), (af))
TAVRIN_ON_DEMAND(int, av_audio_fifo_write, (AVAudioFifo * af, void** data, int nb_samples),
                 (af, data, nb_samples))
TAVRIN_ON_DEMAND(int, av_channel_layout_copy, (AVChannelLayout * dst, const AVChannelLayout* src),
                 (dst, src))
TAVRIN_ON_DEMAND(void, av_channel_layout_default, (AVChannelLayout * ch_layout, int nb_channels),
                 (ch_layout, nb_channels))
TAVRIN_ON_DEMAND(void, av_log_set_callback, (void (*callback)(void*, int, const char*, va_list)),
                 (callback))
TAVRIN_ON_DEMAND(void, av_log_set_level, (int level), (level))
TAVRIN_ON_DEMAND(int64_t, av_rescale_q, (int64_t a, AVRational bq, AVRational cq), (a, bq, cq))
TAVRIN_ON_DEMAND(void, av_dict_free, (AVDictionary * *m), (m))
TAVRIN_ON_DEMAND(int, av_dict_set,
                 (AVDictionary * *pm, const char* key, const char* value, int flags),
                 (pm, key, value, flags))
TAVRIN_ON_DEMAND(double, av_display_rotation_get, (const int32_t matrix[9]), (matrix))
TAVRIN_ON_DEMAND(int, av_find_best_stream,
                 (AVFormatContext * ic, enum AVMediaType type, int wanted_stream_nb,
                  int related_stream, const AVCodec** decoder_ret, int flags),
                 (ic, type, wanted_stream_nb, related_stream, decoder_ret, flags))
TAVRIN_ON_DEMAND(AVFrame*, av_frame_alloc, (void), ())
TAVRIN_ON_DEMAND(AVFrame*, av_frame_clone, (const AVFrame* src), (src))
TAVRIN_ON_DEMAND(void, av_frame_free, (AVFrame * *frame), (frame))
TAVRIN_ON_DEMAND(int, av_frame_get_buffer, (AVFrame * frame, int align), (frame, align))
TAVRIN_ON_DEMAND(void, av_frame_unref, (AVFrame * frame), (frame))
TAVRIN_ON_DEMAND(AVRational, av_guess_frame_rate,
                 (AVFormatContext * ctx, AVStream* stream, AVFrame* frame), (ctx, stream, frame))
TAVRIN_ON_DEMAND(int, av_interleaved_write_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt))
TAVRIN_ON_DEMAND(int, av_opt_set, (void* obj, const char* name, const char* val, int search_flags),
                 (obj, name, val, search_flags))
TAVRIN_ON_DEMAND(AVPacket*, av_packet_alloc, (void), ())
TAVRIN_ON_DEMAND(void, av_packet_free, (AVPacket * *pkt), (pkt))
TAVRIN_ON_DEMAND(void, av_packet_rescale_ts, (AVPacket * pkt, AVRational tb_src, AVRational tb_dst),
                 (pkt, tb_src, tb_dst))
TAVRIN_ON_DEMAND(void, av_packet_unref, (AVPacket * pkt), (pkt))
TAVRIN_ON_DEMAND(int, av_read_frame, (AVFormatContext * s, AVPacket* pkt), (s, pkt))
TAVRIN_ON_DEMAND(int, av_seek_frame,
                 (AVFormatContext * s, int stream_index, int64_t timestamp, int flags),
                 (s, stream_index, timestamp, flags))
TAVRIN_ON_DEMAND(uint8_t*, av_stream_get_side_data,
                 (const AVStream* stream, enum AVPacketSideDataType type, size_t* size),
                 (stream, type, size))
TAVRIN_ON_DEMAND(uint8_t*, av_stream_new_side_data,
                 (AVStream * stream, enum AVPacketSideDataType type, size_t size),
                 (stream, type, size))
TAVRIN_ON_DEMAND(int, av_write_trailer, (AVFormatContext * s), (s))
TAVRIN_ON_DEMAND(AVCodecContext*, avcodec_alloc_context3, (const AVCodec* codec), (codec))
TAVRIN_ON_DEMAND(const AVCodec*, avcodec_find_decoder, (enum AVCodecID id), (id))
TAVRIN_ON_DEMAND(const AVCodec*, avcodec_find_encoder, (enum AVCodecID id), (id))
TAVRIN_ON_DEMAND(const AVCodec*, avcodec_find_encoder_by_name, (const char* name), (name))
TAVRIN_ON_DEMAND(void, avcodec_free_context, (AVCodecContext * *avctx), (avctx))
TAVRIN_ON_DEMAND(int, avcodec_open2,
                 (AVCodecContext * avctx, const AVCodec* codec, AVDictionary** options),
                 (avctx, codec, options))
TAVRIN_ON_DEMAND(int, avcodec_parameters_from_context,
                 (AVCodecParameters * par, const AVCodecContext* codec), (par, codec))
TAVRIN_ON_DEMAND(int, avcodec_parameters_to_context,
                 (AVCodecContext * codec, const AVCodecParameters* par), (codec, par))
TAVRIN_ON_DEMAND(int, avcodec_receive_frame, (AVCodecContext * avctx, AVFrame* frame),
                 (avctx, frame))
TAVRIN_ON_DEMAND(int, avcodec_receive_packet, (AVCodecContext * avctx, AVPacket* avpkt),
                 (avctx, avpkt))
TAVRIN_ON_DEMAND(int, avcodec_send_frame, (AVCodecContext * avctx, const AVFrame* frame),
                 (avctx, frame))
TAVRIN_ON_DEMAND(int, avcodec_send_packet, (AVCodecContext * avctx, const AVPacket* avpkt),
                 (avctx, avpkt))
TAVRIN_ON_DEMAND(int, avformat_alloc_output_context2,
                 (AVFormatContext * *ctx, const AVOutputFormat* oformat, const char* format_name,
                  const char* filename),
                 (ctx, oformat, format_name, filename))
TAVRIN_ON_DEMAND(void, avformat_close_input, (AVFormatContext * *s), (s))
TAVRIN_ON_DEMAND(int, avformat_find_stream_info, (AVFormatContext * ic, AVDictionary** options),
                 (ic, options))
TAVRIN_ON_DEMAND(void, avformat_free_context, (AVFormatContext * s), (s))
TAVRIN_ON_DEMAND(AVStream*, avformat_new_stream, (AVFormatContext * s, const AVCodec* c), (s, c))
TAVRIN_ON_DEMAND(int, avformat_open_input,
                 (AVFormatContext * *ps, const char* url, const AVInputFormat* fmt,
                  AVDictionary** options),
                 (ps, url, fmt, options))
TAVRIN_ON_DEMAND(int, avformat_write_header, (AVFormatContext * s, AVDictionary** options),
                 (s, options))
TAVRIN_ON_DEMAND(int, avio_closep, (AVIOContext * *s), (s))
TAVRIN_ON_DEMAND(int, avio_open, (AVIOContext * *s, const char* url, int flags), (s, url, flags))
TAVRIN_ON_DEMAND(int, swr_alloc_set_opts2,
                 (struct SwrContext * *ps, AVChannelLayout* out_ch_layout,
                  enum AVSampleFormat out_sample_fmt, int out_sample_rate,
                  AVChannelLayout* in_ch_layout, enum AVSampleFormat in_sample_fmt,
                  int in_sample_rate, int log_offset, void* log_ctx),
                 (ps, out_ch_layout, out_sample_fmt, out_sample_rate, in_ch_layout, in_sample_fmt,
                  in_sample_rate, log_offset, log_ctx))
TAVRIN_ON_DEMAND(int, swr_convert,
                 (struct SwrContext * s, uint8_t** out, int out_count, const uint8_t** in,
                  int in_count),
                 (s, out, out_count, in, in_count))
TAVRIN_ON_DEMAND(void, swr_free, (struct SwrContext * *s), (s))
TAVRIN_ON_DEMAND(int, swr_get_out_samples, (struct SwrContext * s, int in_samples), (s, in_samples))
TAVRIN_ON_DEMAND(int, swr_init, (struct SwrContext * s), (s))
TAVRIN_ON_DEMAND(void, sws_freeContext, (struct SwsContext * swsContext), (swsContext))
TAVRIN_ON_DEMAND(struct SwsContext*, sws_getContext,
                 (int srcW, int srcH, enum AVPixelFormat srcFormat, int dstW, int dstH,
                  enum AVPixelFormat dstFormat, int flags, SwsFilter* srcFilter,
                  SwsFilter* dstFilter, const double* param),
                 (srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, srcFilter, dstFilter, param))
TAVRIN_ON_DEMAND(const int*, sws_getCoefficients, (int colorspace), (colorspace))
TAVRIN_ON_DEMAND(int, sws_getColorspaceDetails,
                 (struct SwsContext * c, int** inv_table, int* srcRange, int** table, int* dstRange,
                  int* brightness, int* contrast, int* saturation),
                 (c, inv_table, srcRange, table, dstRange, brightness, contrast, saturation))
TAVRIN_ON_DEMAND(int, sws_setColorspaceDetails,
                 (struct SwsContext * c, const int inv_table[4], int srcRange, const int table[4],
                  int dstRange, int brightness, int contrast, int saturation),
                 (c, inv_table, srcRange, table, dstRange, brightness, contrast, saturation))
TAVRIN_ON_DEMAND(int, sws_scale,
                 (struct SwsContext * c, const uint8_t* const srcSlice[], const int srcStride[],
                  int srcSliceY, int srcSliceH, uint8_t* const dst[], const int dstStride[]),
                 (c, srcSlice, srcStride, srcSliceY, srcSliceH, dst, dstStride))
