/*
 * Writes pictures one by one into an AVI or a GIF file. Both writers take the same path: the
 * constructor makes a work file in the target's folder, the first AddFrame fixes the size of the
 * video and writes its header, and Finish completes the file and renames it to the target. A
 * writer destroyed without a successful Finish removes its work file. AVI goes through FFmpeg,
 * reached by the table behind Ff(), as uncompressed pictures or as Motion JPEG with sound packets
 * copied in between; GIF goes through giflib. Failures are thrown as EVideoError.
 */
#include "platform/video/VideoFiles.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <gif_lib.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace zq::video {

namespace {

// FFmpeg's libraries are loaded when a video is first written, not when the
// program starts: they bring some hundred libraries of codecs with them,
// which a run that writes no video never needs and every start paid for.
#define ZQ_FFMPEG_FUNCTIONS(F)                                                                                     \
  F(av_find_best_stream) F(av_frame_alloc) F(av_frame_free) F(av_frame_get_buffer) F(av_frame_make_writable)     \
  F(av_guess_format) F(av_interleaved_write_frame) F(av_log_set_level) F(av_new_packet) F(av_packet_alloc)       \
  F(av_packet_free) F(av_packet_rescale_ts) F(av_packet_unref) F(av_read_frame) F(av_write_trailer)              \
  F(avcodec_alloc_context3) F(avcodec_find_encoder) F(avcodec_free_context) F(avcodec_open2)                     \
  F(avcodec_parameters_copy) F(avcodec_parameters_from_context) F(avcodec_receive_packet) F(avcodec_send_frame)  \
  F(avformat_alloc_output_context2) F(avformat_close_input) F(avformat_find_stream_info) F(avformat_free_context) \
  F(avformat_new_stream) F(avformat_open_input) F(avformat_write_header) F(avio_closep) F(avio_open)             \
  F(sws_freeContext) F(sws_getCachedContext) F(sws_scale)

// The second step is needed: ZQ_SONAME expands the version macro before ZQ_STRING quotes it, so a
// major version of 58 gives "libavutil.so.58". Quoting in one step would give the macro's name.
#define ZQ_STRING(x) #x
#define ZQ_SONAME(lib, major) "lib" lib ".so." ZQ_STRING(major)

// Holds one pointer for each name in ZQ_FFMPEG_FUNCTIONS, typed from FFmpeg's own header, so a new
// function needs only its name in that list. Calls go through Ff(); av_q2d and av_inv_q are inline
// in the headers and need no entry.
struct TFFmpeg {
#define ZQ_FF_POINTER(name) decltype(&::name) name = nullptr;
  ZQ_FFMPEG_FUNCTIONS(ZQ_FF_POINTER)
#undef ZQ_FF_POINTER
  // Empty when every function was found, else why the libraries cannot be used.
  std::string Error;

  // Does not throw when a library is missing: the reason goes to Error and the pointers stay null,
  // so RequireFFmpeg has to pass before any of them is called.
  TFFmpeg() {
    // The versions the program was built against.
    const char* const names[] = {ZQ_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
                                 ZQ_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
                                 ZQ_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
                                 ZQ_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR)};
    std::vector<void*> handles;
    for (const char* n : names) {
      // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a video;
      // RTLD_LOCAL keeps the libraries' names out of the lookup of others.
      void* h = ::dlopen(n, RTLD_NOW | RTLD_LOCAL);
      if (!h) {
        // Read once into a variable, because dlerror clears its message and a second call would
        // return null.
        const char* why = ::dlerror();
        Error = std::string("The video libraries cannot be loaded: ") + (why ? why : n);
        return;
      }
      handles.push_back(h);
    }
    auto find = [&handles](const char* Name) -> void* {
      for (void* h : handles)
        if (void* f = ::dlsym(h, Name)) return f;
      return nullptr;
    };
// Only the first missing name is reported; the search still goes on through the rest of the list.
#define ZQ_FF_FIND(name)                                                                            \
  name = reinterpret_cast<decltype(name)>(find(#name));                                             \
  if (!name && Error.empty()) Error = "The video libraries cannot be used: they lack " #name ".";
    ZQ_FFMPEG_FUNCTIONS(ZQ_FF_FIND)
#undef ZQ_FF_FIND
  }
};

// The functions, loaded at the first call (the handles stay open).
const TFFmpeg& Ff() {
  // Initialised once, even when several threads come first together. A failed load is kept as
  // well: later calls see the same Error and do not try again.
  static const TFFmpeg functions;
  return functions;
}

// Throws the reason when the libraries cannot be used.
void RequireFFmpeg() {
  if (!Ff().Error.empty()) throw EVideoError(Ff().Error);
}

}  // namespace

const char* const txtWorkFile = "Failed to create AVI video work file";
const char* const txtVideoStream = "Failed to create AVI video stream";
const char* const txtStreamFormat = "Failed to set AVI stream format";
// The code from Hex8 is appended to this text: AVERROR(EINVAL), which is -22, ends it as
// "Err=FFFFFFEA".
const char* const txtAddFrame = "Failed to add frame to AVI. Err=";
const char* const txtEditableVideo = "Could not create Video Stream";
const char* const txtAudioStream = "Unable to get audio stream";
const char* const txtEditableAudio = "Failed to create editable AVI audio stream";
const char* const txtWavExtension = "WavFileName must name a file with the .wav extension";

// Keeps the picture unscaled at the top left, cuts what is too large and fills the rest with the
// colour of its top left pixel. A 100x50 picture put into 120x40 loses rows 40 to 49 and gets
// columns 100 to 119 filled. An empty picture gives black.
TRgbImage PadToSize(const TRgbImage& Image, int Width, int Height) {
  TRgbImage out(Width, Height);
  uint8_t ground[3] = {0, 0, 0};
  if (Image.Width > 0 && Image.Height > 0) std::memcpy(ground, Image.At(0, 0), 3);
  for (size_t k = 0; k < out.Rgb.size(); k += 3) std::memcpy(&out.Rgb[k], ground, 3);
  const int w = std::min(Width, Image.Width), h = std::min(Height, Image.Height);
  for (int y = 0; y < h; ++y) std::memcpy(out.At(0, y), Image.At(0, y), size_t(w) * 3);
  return out;
}

// Turns a quality of 0 to 10000 into a quantiser of 31 to 1, where lower means finer: 10000 gives
// 1, 0 gives 31, and 7500 gives 1 + round(7.5) = 9. Values outside the range count as its nearest
// end.
int MjpegQuantiser(int Quality) {
  const int q = std::clamp(Quality, 0, 10000);
  return std::clamp(1 + int(std::lround(30.0 * (10000 - q) / 10000)), 1, 31);
}

bool HasWavExtension(const std::string& Name) {
  if (Name.size() < 4) return false;
  std::string ext = Name.substr(Name.size() - 4);
  // The cast matters: tolower is undefined for a negative char, which bytes above 127 are where
  // char is signed.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".wav";
}

// Sorts FFmpeg's negative codes, among them negated errno values made by AVERROR, into a few texts
// for the user; a code not named here gets the general one at the end.
std::string AudioOpenErrorText(int Code) {
  if (Code == AVERROR_INVALIDDATA || Code == AVERROR_DEMUXER_NOT_FOUND)
    return "The file could not be read, indicating a corrupt file or an unrecognized format.";
  if (Code == AVERROR(ENOMEM)) return "The file could not be opened because of insufficient memory.";
  if (Code == AVERROR(EIO) || Code == AVERROR_EOF) return "A disk error occurred while reading the audio file.";
  if (Code == AVERROR(ENOENT) || Code == AVERROR(EACCES) || Code == AVERROR(EISDIR) || Code == AVERROR(EPERM))
    return "A disk error occurred while opening the audio file.";
  if (Code == AVERROR_PROTOCOL_NOT_FOUND)
    return "According to the registry, the type of audio file specified in AVIFileOpen does not have a handler to "
           "process it.";
  return "Unknown error opening audio file";
}

// The file has to lie in the target's own folder, because PutInPlace renames it and a rename
// cannot cross file systems. "out/clip.avi" gives "out/.clip.avi." and six characters chosen by
// mkstemp. Text is the message thrown on failure.
std::string CreateWorkFileBeside(const std::string& Target, const char* Text) {
  namespace fs = std::filesystem;
  const fs::path target(Target);
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::string tmpl = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkstemp writes the chosen characters into tmpl itself, so tmpl is the real name afterwards; it
  // creates the file and never takes an existing one.
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) throw EVideoError(Text);
  // The permissions a new file of the user gets, not mkstemp's owner-only ones.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  return tmpl;
}

namespace {

// The cast shows a negative code as its 32-bit pattern, always eight digits: -12 gives "FFFFFFF4".
std::string Hex8(int Code) {
  char b[16];
  std::snprintf(b, sizeof b, "%08X", unsigned(Code));
  return b;
}

// Puts the finished work file under the target's name.
void PutInPlace(const std::string& Work, const std::string& Target, const char* Text) {
  // With an error_code the rename does not throw an exception of its own, so callers see only
  // EVideoError. A file already under the target's name is replaced in one step.
  std::error_code ec;
  std::filesystem::rename(Work, Target, ec);
  if (ec) throw EVideoError(Text);
}

}  // namespace

// ---------------------------------------------------------------- AVI

struct TAviFileWriter::TImpl {
  // Work stays empty until the work file exists, which tells the destructor whether there is
  // anything to remove.
  std::string Target, Work;
  TAviSettings Settings;
  AVFormatContext* Out = nullptr;
  AVCodecContext* Codec = nullptr;
  AVStream* Video = nullptr;
  SwsContext* Scaler = nullptr;
  // The picture handed to the scaler: its vector loads read up to a few
  // bytes past the last pixel, so the rows are copied into a buffer with
  // the codecs' input padding behind them.
  std::vector<uint8_t> ScalerInput;
  AVFrame* Frame = nullptr;
  AVPacket* Packet = nullptr;
  // The sound.
  AVFormatContext* Wav = nullptr;
  int WavIndex = -1;
  AVStream* Audio = nullptr;
  AVPacket* AudioPacket = nullptr;
  // AudioPending means AudioPacket holds a packet that was read but belongs to a later frame; the
  // next WriteSoundUntil starts with it.
  bool AudioPending = false, AudioEnd = false;
  // The first frame sets Width and Height for the whole file. Frames counts the finished ones and
  // is also the time stamp of the next.
  int Width = 0, Height = 0, Frames = 0;
  bool HeaderWritten = false, Done = false, Failed = false;
  std::vector<uint8_t> Dib;  // one uncompressed frame

  bool Raw() const { return Settings.Codec == TAviCodec::Uncompressed; }
  // Any setting other than 32 counts as 24.
  int RawBits() const { return Settings.BitsPerPixel == 32 ? 32 : 24; }
  // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, rounded up to 4
  // words, so 16 bytes of which 15 hold pixels.
  int RawStride() const { return ((Width * RawBits() + 31) / 32) * 4; }
  // The time of one frame as a fraction of a second.
  AVRational FrameDuration() const {
    // Rate and Scale win when both are set: Rate 25 and Scale 1 give 1/25 second. Otherwise
    // FrameTime counts milliseconds, at least 1, so that no frame lasts zero time.
    if (Settings.Rate > 0 && Settings.Scale > 0) return AVRational{int(Settings.Scale), int(Settings.Rate)};
    return AVRational{std::max(1, Settings.FrameTime), 1000};
  }

  // Runs also when the writer's constructor throws, since fImpl is complete by then. Without the
  // libraries the pointers may be null, so that case leaves before any call.
  ~TImpl() {
    if (!Ff().Error.empty()) {
      if (!Done && !Work.empty()) std::remove(Work.c_str());
      return;
    }
    // These calls accept null, so a writer that stopped halfway is released by the same lines as a
    // finished one.
    Ff().sws_freeContext(Scaler);
    Ff().av_frame_free(&Frame);
    Ff().av_packet_free(&Packet);
    Ff().av_packet_free(&AudioPacket);
    Ff().avcodec_free_context(&Codec);
    if (Wav) Ff().avformat_close_input(&Wav);
    if (Out) {
      // Freeing the format context does not close its file, so that comes first. After Finish pb
      // is already null.
      if (Out->pb) Ff().avio_closep(&Out->pb);
      Ff().avformat_free_context(Out);
    }
    if (!Done && !Work.empty()) std::remove(Work.c_str());
  }

  void OpenSound() {
    const int r = Ff().avformat_open_input(&Wav, Settings.WavFileName.c_str(), nullptr, nullptr);
    if (r < 0) {
      // On failure avformat_open_input has released the context itself, so the destructor must not
      // close it again.
      Wav = nullptr;
      throw EVideoError(AudioOpenErrorText(r));
    }
    if (Ff().avformat_find_stream_info(Wav, nullptr) < 0) throw EVideoError(AudioOpenErrorText(AVERROR_INVALIDDATA));
    WavIndex = Ff().av_find_best_stream(Wav, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (WavIndex < 0) throw EVideoError(txtAudioStream);
    AudioPacket = Ff().av_packet_alloc();
  }

  void StartRaw(int W, int H) {
    Width = W;
    Height = H;
    Video = Ff().avformat_new_stream(Out, nullptr);
    if (!Video) throw EVideoError(txtVideoStream);
    AVCodecParameters* par = Video->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_RAWVIDEO;
    // BI_RGB; the muxer writes the height negative, so the rows run from
    // the top.
    par->codec_tag = 0;
    par->width = W;
    par->height = H;
    par->bits_per_coded_sample = RawBits();
    par->format = RawBits() == 32 ? AV_PIX_FMT_BGR0 : AV_PIX_FMT_BGR24;
    Video->time_base = FrameDuration();
    Video->avg_frame_rate = av_inv_q(Video->time_base);
    Video->r_frame_rate = Video->avg_frame_rate;
    if (Ff().avformat_write_header(Out, nullptr) < 0) throw EVideoError(txtStreamFormat);
    HeaderWritten = true;
    Packet = Ff().av_packet_alloc();
    if (!Packet) throw EVideoError(txtVideoStream);
    // One buffer for all frames, with the padded rows: 5x2 pixels of 24 bits take 32 bytes.
    Dib.assign(size_t(RawStride()) * size_t(H), 0);
  }

  // Turns RGB into the BGR order of the file, top row first. A larger picture is cut and a smaller
  // one leaves black at the right and below; Stretch has no effect here.
  void WriteRaw(const TRgbImage& Image) {
    const int bytes = RawBits() / 8, stride = RawStride();
    // Cleared for each frame, or a smaller picture would show the one before it around its edges.
    std::fill(Dib.begin(), Dib.end(), 0);
    for (int y = 0; y < Height; ++y) {
      uint8_t* row = &Dib[size_t(y) * size_t(stride)];
      if (y >= Image.Height) continue;
      for (int x = 0; x < Width && x < Image.Width; ++x) {
        const uint8_t* p = Image.At(x, y);
        row[x * bytes] = p[2];
        row[x * bytes + 1] = p[1];
        row[x * bytes + 2] = p[0];
      }
    }
    // Each packet gets a buffer of its own, because the muxer takes it over on writing while Dib
    // is used again.
    if (Ff().av_new_packet(Packet, int(Dib.size())) < 0) throw EVideoError(txtAddFrame + Hex8(AVERROR(ENOMEM)));
    std::memcpy(Packet->data, Dib.data(), Dib.size());
    Packet->stream_index = Video->index;
    Packet->pts = Packet->dts = Frames;
    Packet->duration = 1;
    Packet->flags |= AV_PKT_FLAG_KEY;
    const int r = Ff().av_interleaved_write_frame(Out, Packet);
    if (r < 0) throw EVideoError(txtAddFrame + Hex8(r));
  }

  // Every stream has to exist before avformat_write_header, so the sound stream is added here too,
  // although its packets follow later.
  void Start(int W, int H) {
    if (Raw()) {
      StartRaw(W, H);
      return;
    }
    Width = W;
    Height = H;
    const AVCodec* mjpeg = Ff().avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    Video = mjpeg ? Ff().avformat_new_stream(Out, nullptr) : nullptr;
    Codec = mjpeg ? Ff().avcodec_alloc_context3(mjpeg) : nullptr;
    if (!Video || !Codec) throw EVideoError(txtVideoStream);
    Codec->width = W;
    Codec->height = H;
    Codec->pix_fmt = AV_PIX_FMT_YUVJ420P;
    Codec->time_base = FrameDuration();
    Codec->framerate = av_inv_q(Codec->time_base);
    Codec->flags |= AV_CODEC_FLAG_QSCALE;
    // The encoder expects the quality in lambda units, hence the factor; equal qmin and qmax then
    // hold every frame to the same quantiser.
    Codec->global_quality = FF_QP2LAMBDA * MjpegQuantiser(Settings.Quality);
    Codec->qmin = Codec->qmax = MjpegQuantiser(Settings.Quality);
    if (Out->oformat->flags & AVFMT_GLOBALHEADER) Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (Ff().avcodec_open2(Codec, mjpeg, nullptr) < 0 || Ff().avcodec_parameters_from_context(Video->codecpar, Codec) < 0)
      throw EVideoError(txtStreamFormat);
    Video->time_base = Codec->time_base;
    Video->avg_frame_rate = Codec->framerate;
    Video->r_frame_rate = Codec->framerate;
    if (Wav) {
      Audio = Ff().avformat_new_stream(Out, nullptr);
      if (!Audio || Ff().avcodec_parameters_copy(Audio->codecpar, Wav->streams[WavIndex]->codecpar) < 0)
        throw EVideoError(txtEditableAudio);
      // The tag belongs to the sound file's own format; zero lets the AVI muxer choose the fitting
      // one.
      Audio->codecpar->codec_tag = 0;
      Audio->time_base = Wav->streams[WavIndex]->time_base;
    }
    if (Ff().avformat_write_header(Out, nullptr) < 0) throw EVideoError(Wav ? txtEditableAudio : txtStreamFormat);
    HeaderWritten = true;
    Frame = Ff().av_frame_alloc();
    Packet = Ff().av_packet_alloc();
    if (!Frame || !Packet) throw EVideoError(txtVideoStream);
    // av_frame_get_buffer works out the planes from these three values, so they have to be set
    // before it.
    Frame->format = Codec->pix_fmt;
    Frame->width = W;
    Frame->height = H;
    if (Ff().av_frame_get_buffer(Frame, 0) < 0) throw EVideoError(txtVideoStream);
  }

  // Writes the sound's packets that begin before Seconds (all for < 0).
  void WriteSoundUntil(double Seconds) {
    // Null without a sound file, and also for uncompressed video, as StartRaw adds no sound
    // stream.
    if (!Audio) return;
    const AVRational inBase = Wav->streams[WavIndex]->time_base;
    while (!AudioEnd) {
      if (!AudioPending) {
        const int r = Ff().av_read_frame(Wav, AudioPacket);
        if (r < 0) {
          AudioEnd = true;
          break;
        }
        if (AudioPacket->stream_index != WavIndex) {
          Ff().av_packet_unref(AudioPacket);
          continue;
        }
        AudioPending = true;
      }
      const int64_t ts = AudioPacket->pts != AV_NOPTS_VALUE ? AudioPacket->pts : AudioPacket->dts;
      // The packet stays pending for a later call. At 25 frames a second the first frame's limit
      // is 0.04, so a packet that begins at 0.05 waits for the second frame, whose limit is 0.08.
      // A packet without a time is written at once.
      if (Seconds >= 0 && ts != AV_NOPTS_VALUE && ts * av_q2d(inBase) >= Seconds) break;
      // The muxer may have changed the stream's time base while writing the header, so the times
      // are converted even though Start set both alike.
      Ff().av_packet_rescale_ts(AudioPacket, inBase, Audio->time_base);
      AudioPacket->stream_index = Audio->index;
      AudioPacket->pos = -1;
      const int r = Ff().av_interleaved_write_frame(Out, AudioPacket);
      // Cleared before the check: the muxer has taken the packet even when it reports an error.
      AudioPending = false;
      if (r < 0) throw EVideoError(txtAddFrame + Hex8(r));
    }
  }

  // Sends one frame and writes whatever packets the encoder has ready, which may be none. A null
  // frame tells it that no more will come and drains the rest.
  void Encode(AVFrame* F) {
    int r = Ff().avcodec_send_frame(Codec, F);
    if (r < 0) throw EVideoError(txtAddFrame + Hex8(r));
    while ((r = Ff().avcodec_receive_packet(Codec, Packet)) == 0) {
      Ff().av_packet_rescale_ts(Packet, Codec->time_base, Video->time_base);
      Packet->stream_index = Video->index;
      Packet->flags |= AV_PKT_FLAG_KEY;
      r = Ff().av_interleaved_write_frame(Out, Packet);
      if (r < 0) throw EVideoError(txtAddFrame + Hex8(r));
    }
    // EAGAIN means it wants another frame, AVERROR_EOF that it is drained; both end the loop
    // normally.
    if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) throw EVideoError(txtAddFrame + Hex8(r));
  }
};

TAviFileWriter::TAviFileWriter(const std::string& FileName, const TAviSettings& Settings)
    : fImpl(std::make_unique<TImpl>()) {
  // Comes before the work file is made and before the first call through the table, whose pointers
  // may be null.
  RequireFFmpeg();
  // The libraries' notes go nowhere; failures come back as exceptions.
  Ff().av_log_set_level(AV_LOG_QUIET);
  TImpl& m = *fImpl;
  m.Target = FileName;
  m.Settings = Settings;
  m.Work = CreateWorkFileBeside(FileName, txtWorkFile);
  if (Ff().avformat_alloc_output_context2(&m.Out, Ff().av_guess_format("avi", nullptr, nullptr), nullptr, m.Work.c_str()) < 0 ||
      Ff().avio_open(&m.Out->pb, m.Work.c_str(), AVIO_FLAG_WRITE) < 0)
    throw EVideoError(txtWorkFile);
  if (!Settings.WavFileName.empty()) m.OpenSound();
}

// Defaulted here and not in the header, because unique_ptr needs the complete TImpl to delete it.
TAviFileWriter::~TAviFileWriter() = default;

int TAviFileWriter::FrameCount() const { return fImpl->Frames; }
const std::string& TAviFileWriter::WorkFileName() const { return fImpl->Work; }

void TAviFileWriter::AddFrame(const TRgbImage& Image) {
  TImpl& m = *fImpl;
  if (m.Failed) throw EVideoError(txtAddFrame + Hex8(AVERROR(EINVAL)));
  // A writer that failed once refuses every later frame.
  struct TFailGuard {
    bool& Failed;
    bool Ok = false;
    // Runs on every way out, exceptions included; only a path that set Ok leaves the writer
    // usable.
    ~TFailGuard() {
      if (!Ok) Failed = true;
    }
  } guard{m.Failed};
  // The guard is already active, so an invalid picture also ends the use of this writer.
  if (Image.Width <= 0 || Image.Height <= 0 || Image.Rgb.size() < size_t(Image.Width) * size_t(Image.Height) * 3)
    throw EVideoError("Invalid bitmap");
  if (!m.HeaderWritten) m.Start(Image.Width, Image.Height);
  if (m.Raw()) {
    m.WriteRaw(Image);
    ++m.Frames;
    guard.Ok = true;
    return;
  }
  TRgbImage padded;
  const TRgbImage* src = &Image;
  // Without Stretch a picture of another size is padded or cut to the video's size first; with it
  // the scaler below fits the whole picture in.
  if (!m.Settings.Stretch && (Image.Width != m.Width || Image.Height != m.Height)) {
    padded = PadToSize(Image, m.Width, m.Height);
    src = &padded;
  }
  // Returns the same context while the source size stays the same, else frees it and makes
  // another, so the result has to replace m.Scaler.
  m.Scaler = Ff().sws_getCachedContext(m.Scaler, src->Width, src->Height, AV_PIX_FMT_RGB24, m.Width, m.Height,
                                  AV_PIX_FMT_YUVJ420P, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  if (!m.Scaler) throw EVideoError("Invalid bitmap");
  // The encoder may still hold the last frame's buffer; this gives the frame a buffer of its own
  // before the scaler writes into it.
  if (Ff().av_frame_make_writable(m.Frame) < 0) throw EVideoError(txtAddFrame + Hex8(AVERROR(ENOMEM)));
  const size_t bytes = size_t(src->Width) * size_t(src->Height) * 3;
  m.ScalerInput.resize(bytes + AV_INPUT_BUFFER_PADDING_SIZE);
  std::memcpy(m.ScalerInput.data(), src->Rgb.data(), bytes);
  std::fill(m.ScalerInput.begin() + std::ptrdiff_t(bytes), m.ScalerInput.end(), uint8_t(0));
  const uint8_t* planes[1] = {m.ScalerInput.data()};
  const int strides[1] = {src->Width * 3};
  Ff().sws_scale(m.Scaler, planes, strides, 0, src->Height, m.Frame->data, m.Frame->linesize);
  m.Frame->pts = m.Frames;
  m.Frame->quality = m.Codec->global_quality;
  // The sound that plays up to the end of this frame goes first.
  m.WriteSoundUntil(double(m.Frames + 1) * av_q2d(m.FrameDuration()));
  m.Encode(m.Frame);
  ++m.Frames;
  guard.Ok = true;
}

// The order is fixed: drain the encoder, write the remaining sound, then the trailer, close, and
// rename. Without any frame it returns false, and no target file appears.
bool TAviFileWriter::Finish() {
  TImpl& m = *fImpl;
  if (!m.HeaderWritten) return false;
  if (!m.Raw()) m.Encode(nullptr);
  m.WriteSoundUntil(-1);
  if (Ff().av_write_trailer(m.Out) < 0) throw EVideoError(txtEditableVideo);
  // Closing flushes the last bytes, so a write error can still show here, before the target is
  // replaced.
  if (Ff().avio_closep(&m.Out->pb) < 0) throw EVideoError(txtEditableVideo);
  PutInPlace(m.Work, m.Target, txtEditableVideo);
  // Set only after the rename; on any earlier failure the destructor still removes the work file.
  m.Done = true;
  return true;
}

// ---------------------------------------------------------------- GIF

struct TGifFileWriter::TImpl {
  std::string Target, Work;
  // Null until the first frame opens the file, which is how Finish knows that nothing was written.
  GifFileType* Gif = nullptr;
  int Width = 0, Height = 0, Frames = 0;
  bool Done = false;

  ~TImpl() {
    if (Gif) {
      int err = 0;
      EGifCloseFile(Gif, &err);
    }
    if (!Done && !Work.empty()) std::remove(Work.c_str());
  }
  static void Check(int Result, const char* What) {
    if (Result == GIF_ERROR) throw EVideoError(What);
  }
};

TGifFileWriter::TGifFileWriter(const std::string& FileName) : fImpl(std::make_unique<TImpl>()) {
  fImpl->Target = FileName;
  fImpl->Work = CreateWorkFileBeside(FileName, "Failed to create the GIF work file");
}

TGifFileWriter::~TGifFileWriter() = default;
int TGifFileWriter::FrameCount() const { return fImpl->Frames; }

void TGifFileWriter::AddFrame(const TRgbImage& Image) {
  TImpl& m = *fImpl;
  if (Image.Width <= 0 || Image.Height <= 0 || Image.Rgb.size() < size_t(Image.Width) * size_t(Image.Height) * 3)
    throw EVideoError("Invalid bitmap");
  if (!m.Gif) {
    // The file exists since the constructor, so there is no O_CREAT; O_NOFOLLOW makes the call
    // fail if the name has become a symbolic link.
    const int fd = ::open(m.Work.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW);
    int err = 0;
    m.Gif = fd >= 0 ? EGifOpenFileHandle(fd, &err) : nullptr;
    if (!m.Gif) {
      // giflib closes the descriptor only after it has accepted it, so a failed opening leaves
      // that to this line.
      if (fd >= 0) ::close(fd);
      throw EVideoError("Failed to create the GIF work file");
    }
    m.Width = Image.Width;
    m.Height = Image.Height;
  }
  const TRgbImage frame = Image.Width == m.Width && Image.Height == m.Height ? Image : PadToSize(Image, m.Width, m.Height);
  const size_t n = size_t(m.Width) * size_t(m.Height);
  // GifQuantizeBuffer wants each colour in a plane of its own and fills index with one palette
  // number per pixel.
  std::vector<GifByteType> r(n), g(n), b(n), index(n);
  for (size_t k = 0; k < n; ++k) {
    r[k] = frame.Rgb[3 * k];
    g[k] = frame.Rgb[3 * k + 1];
    b[k] = frame.Rgb[3 * k + 2];
  }
  // Passed in as the limit and changed to the number found. The map below still takes all 256
  // entries, as giflib wants a power of two; the unused ones stay black.
  int colours = 256;
  GifColorType palette[256] = {};
  TImpl::Check(GifQuantizeBuffer(unsigned(m.Width), unsigned(m.Height), &colours, r.data(), g.data(), b.data(),
                                 index.data(), palette),
               "Failed to reduce the frame to 256 colours");
  ColorMapObject* map = GifMakeMapObject(256, palette);
  if (!map) throw EVideoError("Failed to reduce the frame to 256 colours");
  // giflib copies the map into its own structures, so this one is freed on every way out, also
  // when a check throws.
  struct TFreeMap {
    ColorMapObject* M;
    ~TFreeMap() { GifFreeMapObject(M); }
  } freeMap{map};
  // The first frame's colours serve as the picture's own, later frames
  // carry theirs.
  if (m.Frames == 0) TImpl::Check(EGifPutScreenDesc(m.Gif, m.Width, m.Height, 8, 0, map), "Failed to write the GIF file");
  TImpl::Check(EGifPutImageDesc(m.Gif, 0, 0, m.Width, m.Height, false, m.Frames == 0 ? nullptr : map),
               "Failed to write the GIF file");
  for (int y = 0; y < m.Height; ++y)
    TImpl::Check(EGifPutLine(m.Gif, &index[size_t(y) * size_t(m.Width)], m.Width), "Failed to write the GIF file");
  ++m.Frames;
}

bool TGifFileWriter::Finish() {
  TImpl& m = *fImpl;
  if (!m.Gif) return false;
  int err = 0;
  GifFileType* gif = m.Gif;
  // Cleared before closing, so that the destructor does not close the same file again if this
  // throws.
  m.Gif = nullptr;
  if (EGifCloseFile(gif, &err) == GIF_ERROR) throw EVideoError("Failed to write the GIF file");
  PutInPlace(m.Work, m.Target, "Failed to write the GIF file");
  m.Done = true;
  return true;
}

}  // namespace zq::video
