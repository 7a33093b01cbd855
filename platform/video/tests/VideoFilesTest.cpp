// The writers' files read back by FFmpeg's own programs (ffprobe counts
// and describes the streams, ffmpeg decodes the frames), never by the
// writers' code.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/video/VideoFiles.h"
#include "platform/video/tests/ProbeTools.h"

using namespace zq::video;
namespace fs = std::filesystem;

namespace {

using zq::video::testing::Probe;
using zq::video::testing::Shell;

bool HaveFFmpeg() { return !Shell("command -v ffprobe && command -v ffmpeg").empty(); }

// The frames as ffmpeg decodes them, RGB.
std::vector<TRgbImage> Decode(const std::string& File, int W, int H) {
  // Passthrough hands on each decoded frame once, where ffmpeg could otherwise repeat or drop
  // frames to keep a steady rate, so the count can be compared with the frames written. Error text
  // goes to stderr, which Shell doesn't capture, so it can't mix with the pixels.
  const std::string raw = Shell("ffmpeg -v error -i '" + File + "' -fps_mode passthrough -f rawvideo -pix_fmt rgb24 -");
  std::vector<TRgbImage> frames;
  const size_t size = size_t(W) * size_t(H) * 3;
  // W and H must be the file's real size and positive: a wrong size shears the pictures without an
  // error, and a size of 0 would never advance. A partial last frame is dropped, and a failed
  // decode gives an empty list, so callers assert the count before they index.
  for (size_t at = 0; at + size <= raw.size(); at += size) {
    TRgbImage f(W, H);
    std::memcpy(f.Rgb.data(), raw.data() + at, size);
    frames.push_back(std::move(f));
  }
  return frames;
}

// Peak signal-to-noise ratio in decibels over the colour bytes: a picture off by 1 in each byte
// has a mean square error of 1 and scores about 48.1. Equal pictures would divide by zero and get
// 99 instead. B must hold at least as many bytes as A.
double Psnr(const TRgbImage& A, const TRgbImage& B) {
  double se = 0;
  for (size_t k = 0; k < A.Rgb.size(); ++k) {
    const double d = double(A.Rgb[k]) - double(B.Rgb[k]);
    se += d * d;
  }
  const double mse = se / double(A.Rgb.size());
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A frame of a scene: a smooth coloured ground and a dark ball that moves
// with the frame number.
TRgbImage SceneFrame(int W, int H, int K) {
  TRgbImage f(W, H);
  // At 640 x 480 the ball has radius 72 and moves 6.4 pixels a frame, from x = 128 in frame 0 to
  // 505.6 in frame 59, so it stays inside the picture. The result depends on the arguments alone,
  // which lets tests draw a frame again to compare it.
  const double cx = W * (0.2 + 0.01 * K), cy = H * 0.5, r = H * 0.15;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = f.At(x, y);
      const bool ball = (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
      // Multiplying before the integer division matters, since x / W alone would be 0. At W = 640
      // red runs from 60 to 209 and blue from 200 down to 121, so the casts to a byte lose
      // nothing.
      p[0] = ball ? 30 : uint8_t(60 + 150 * x / W);
      p[1] = ball ? 40 : uint8_t(90 + 120 * y / H);
      p[2] = ball ? 160 : uint8_t(200 - 80 * x / W);
    }
  return f;
}

TRgbImage Plain(int W, int H, uint8_t R, uint8_t G, uint8_t B) {
  TRgbImage f(W, H);
  for (size_t k = 0; k < f.Rgb.size(); k += 3) f.Rgb[k] = R, f.Rgb[k + 1] = G, f.Rgb[k + 2] = B;
  return f;
}

// A WAV file of Seconds of a 440 Hz tone, 16-bit mono at 22050 Hz.
void WriteWav(const std::string& File, double Seconds) {
  const int rate = 22050, n = int(Seconds * rate);
  std::ofstream o(File, std::ios::binary);
  // Values go out in the machine's own byte order, which matches the little-endian WAV format on
  // little-endian machines.
  auto u32 = [&](uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  o.write("RIFF", 4);
  // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk and
  // 8 for the data chunk's header make 36, plus 2 bytes a sample. Two seconds give n = 44100 and
  // 88200 bytes of sound.
  u32(36 + 2 * n);
  o.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  o.write("data", 4);
  u32(2 * n);
  // The cast goes through int16_t first so that negative samples keep their two's complement bits.
  for (int k = 0; k < n; ++k) u16(uint16_t(int16_t(8000 * std::sin(2 * M_PI * 440 * k / rate))));
}

class VideoFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns before Dir is set and keeps the test body from running. TearDown still
    // runs, with an empty path that names nothing to remove.
    if (!HaveFFmpeg()) GTEST_SKIP() << "ffprobe and ffmpeg are not installed (tools/deps.sh installs them)";
    // Process id and test name together keep tests that run at the same time out of each other's
    // folders.
    Dir = fs::temp_directory_path() / ("zq-video-" + std::to_string(::getpid()) + "-" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string File(const std::string& Name) const { return (Dir / Name).string(); }
  // Only the named files are left in the folder (no work files).
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (auto& e : fs::directory_iterator(Dir)) n.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to compare with a list.
    std::sort(n.begin(), n.end());
    return n;
  }
  void WriteScene(const std::string& Name, int Frames, TAviSettings S) {
    TAviFileWriter w(File(Name), S);
    for (int k = 0; k < Frames; ++k) w.AddFrame(SceneFrame(640, 480, k));
    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    ASSERT_TRUE(w.Finish());
  }
  fs::path Dir;
};

}  // namespace

// 8500 gives 30 * 1500 / 10000 = 4.5, which rounds up to 5 and so to 6. 12000 and -5 are first
// brought to 10000 and 0, the two ends of the scale.
TEST(VideoRules, QualityOnTheEncodersScale) {
  const struct {
    int Quality, Q;
  } rows[] = {{10000, 1}, {8500, 6}, {5000, 16}, {0, 31}, {12000, 1}, {-5, 31}};
  for (const auto& r : rows) EXPECT_EQ(MjpegQuantiser(r.Quality), r.Q) << r.Quality;
}

TEST(VideoRules, SoundNamesEndInWav) {
  const struct {
    const char* Name;
    bool Ok;
  } rows[] = {{"a.wav", true}, {"B.WAV", true}, {"c.Wav", true}, {"d.mp3", false}, {"wav", false}, {".wav", true},
              {"e.wave", false}, {"", false}};
  for (const auto& r : rows) EXPECT_EQ(HasWavExtension(r.Name), r.Ok) << r.Name;
}

TEST(VideoRules, PaddingUsesTheTopLeftColour) {
  TRgbImage small = Plain(2, 2, 10, 20, 30);
  // The marked pixel tells copied picture from ground: 200 at (1, 1) must come from the copy,
  // while column 2 and rows 2 and 3 of the larger picture show the ground's 10, 20, 30.
  small.At(1, 1)[0] = 200;
  const TRgbImage big = PadToSize(small, 3, 4);
  EXPECT_EQ(big.At(1, 1)[0], 200);
  EXPECT_EQ(big.At(2, 3)[0], 10);
  EXPECT_EQ(big.At(2, 0)[2], 30);
  EXPECT_EQ(big.At(0, 3)[1], 20);
  const TRgbImage cut = PadToSize(small, 1, 1);
  EXPECT_EQ(cut.Rgb, std::vector<uint8_t>({10, 20, 30}));
}

TEST_F(VideoFiles, SixtyFramesAtFortyMillisecondsPlayAtTwentyFive) {
  WriteScene("scene.avi", 60, TAviSettings{40, 10000, true, ""});
  const auto p = Probe(File("scene.avi"), "v:0", "codec_name,width,height,r_frame_rate,nb_read_frames");
  EXPECT_EQ(p.at("codec_name"), "mjpeg");
  EXPECT_EQ(p.at("width"), "640");
  EXPECT_EQ(p.at("height"), "480");
  EXPECT_EQ(p.at("r_frame_rate"), "25/1");
  // ffprobe gets this number by reading the frames, so it doesn't rest on a count stored in the
  // header.
  EXPECT_EQ(p.at("nb_read_frames"), "60");
  EXPECT_EQ(Names(), std::vector<std::string>{"scene.avi"});
}

TEST_F(VideoFiles, TheFrameTimeGivesTheRate) {
  const struct {
    int FrameTime;
    const char* Rate;
  } rows[] = {{40, "25/1"}, {1000, "1/1"}, {100, "10/1"}, {0, "1000/1"}, {-3, "1000/1"}};
  // Each pass writes the same name, so Finish has to replace the file of the pass before. The
  // probe runs while w still exists, so the file must be complete once Finish returns.
  for (const auto& r : rows) {
    TAviFileWriter w(File("rate.avi"), TAviSettings{r.FrameTime, 10000, true, ""});
    for (int k = 0; k < 3; ++k) w.AddFrame(SceneFrame(64, 48, k));
    ASSERT_TRUE(w.Finish());
    EXPECT_EQ(Probe(File("rate.avi"), "v:0", "r_frame_rate").at("r_frame_rate"), r.Rate) << r.FrameTime;
  }
}

TEST_F(VideoFiles, DecodedFramesAreCloseToTheirPicturesAndLowerQualityIsSmaller) {
  WriteScene("high.avi", 60, TAviSettings{40, 10000, true, ""});
  WriteScene("low.avi", 60, TAviSettings{40, 8500, true, ""});
  const auto frames = Decode(File("high.avi"), 640, 480);
  ASSERT_EQ(frames.size(), 60u);
  double worst = 99;
  for (int k = 0; k < 60; ++k) worst = std::min(worst, Psnr(frames[size_t(k)], SceneFrame(640, 480, k)));
  // 35 dB is a root mean square error of about 4.5 levels out of 255, asked of the worst frame and
  // not of the average.
  EXPECT_GE(worst, 35.0);
  EXPECT_LT(fs::file_size(File("low.avi")), fs::file_size(File("high.avi")));
}

TEST_F(VideoFiles, FramesOfAnotherSizeAreStretchedOrPadded) {
  // A half-size blue frame on a yellow top-left pixel (its ground when padded).
  TRgbImage small = Plain(32, 24, 0, 0, 200);
  small.At(0, 0)[0] = 250, small.At(0, 0)[1] = 250, small.At(0, 0)[2] = 0;
  const struct {
    bool Stretch;
    int CornerRed, CornerBlue;  // the lower right corner, outside the small frame
  } rows[] = {{true, 0, 200}, {false, 250, 0}};
  for (const auto& r : rows) {
    TAviFileWriter w(File("sizes.avi"), TAviSettings{40, 10000, r.Stretch, ""});
    w.AddFrame(Plain(64, 48, 200, 200, 200));
    w.AddFrame(small);
    ASSERT_TRUE(w.Finish());
    const auto frames = Decode(File("sizes.avi"), 64, 48);
    ASSERT_EQ(frames.size(), 2u);
    // (60, 44) lies outside the 32 x 24 picture, so padding shows the yellow ground there and
    // stretching the blue. (16, 12) is blue either way. The tolerance of 12 leaves room for JPEG
    // loss.
    EXPECT_NEAR(frames[1].At(60, 44)[0], r.CornerRed, 12) << r.Stretch;
    EXPECT_NEAR(frames[1].At(60, 44)[2], r.CornerBlue, 12) << r.Stretch;
    EXPECT_NEAR(frames[1].At(16, 12)[2], 200, 12) << r.Stretch;
  }
}

TEST_F(VideoFiles, ASoundBecomesAnAudioStreamOfItsLength) {
  WriteWav(File("tone.wav"), 2.0);
  TAviSettings s{40, 10000, true, File("tone.wav")};
  // Sixty frames of 40 ms last 2.4 seconds against 2.0 of sound, so the checks below also show
  // that neither stream is cut or lengthened to fit the other.
  WriteScene("sound.avi", 60, s);
  const auto a = Probe(File("sound.avi"), "a:0", "codec_type,sample_rate");
  ASSERT_EQ(a.count("codec_type"), 1u);
  EXPECT_EQ(a.at("codec_type"), "audio");
  EXPECT_EQ(a.at("sample_rate"), "22050");
  // The decoded sound: 16-bit mono samples of two seconds.
  const std::string pcm = Shell("ffmpeg -v error -i '" + File("sound.avi") + "' -map 0:a -f s16le -ac 1 -");
  EXPECT_NEAR(double(pcm.size()) / 2 / 22050, 2.0, 0.01);
  EXPECT_EQ(Probe(File("sound.avi"), "v:0", "nb_read_frames").at("nb_read_frames"), "60");
}

TEST_F(VideoFiles, SoundsThatCannotBeReadRaiseTheirTexts) {
  {
    std::ofstream o(File("noise.wav"));
    o << "this is not a sound file at all, only some words";
  }
  const struct {
    std::string Wav, Text;
  } rows[] = {
      {File("missing.wav"), "A disk error occurred while opening the audio file."},
      {File("noise.wav"), "The file could not be read, indicating a corrupt file or an unrecognized format."},
  };
  for (const auto& r : rows) {
    try {
      // A constructor that throws gets no destructor call, so the folder check at the end covers
      // the clean-up done on the constructor's own failure path.
      TAviFileWriter w(File("out.avi"), TAviSettings{40, 10000, true, r.Wav});
      ADD_FAILURE() << r.Wav << " was accepted";
    } catch (const EVideoError& e) {
      EXPECT_EQ(e.Message(), r.Text);
    }
  }
  // No work file stays behind and no video is made.
  EXPECT_EQ(Names(), std::vector<std::string>{"noise.wav"});
}

TEST_F(VideoFiles, AFolderThatCannotTakeTheFileRaisesTheWorkFileText) {
  try {
    TAviFileWriter w(File("nowhere/out.avi"), TAviSettings{});
    ADD_FAILURE();
  } catch (const EVideoError& e) {
    EXPECT_EQ(e.Message(), txtWorkFile);
  }
}

TEST_F(VideoFiles, AnUnfinishedWriterLeavesNothingAndAnEmptyOneWritesNothing) {
  {
    // Leaving the block destroys the writer without Finish. The folder is checked after the three
    // blocks, when no writer is alive.
    TAviFileWriter w(File("half.avi"), TAviSettings{40, 10000, true, ""});
    w.AddFrame(SceneFrame(64, 48, 0));
  }
  {
    TAviFileWriter w(File("empty.avi"), TAviSettings{});
    EXPECT_FALSE(w.Finish());
  }
  {
    TGifFileWriter g(File("empty.gif"));
    EXPECT_FALSE(g.Finish());
  }
  EXPECT_TRUE(Names().empty());
}

TEST_F(VideoFiles, TheWorkFileIsNewAndBesideTheTarget) {
  // A link under a guessable name cannot redirect the write: the work file
  // is made new (never opened through an existing name) beside the target.
  TAviFileWriter w(File("target.avi"), TAviSettings{});
  const fs::path work(w.WorkFileName());
  EXPECT_EQ(work.parent_path(), Dir);
  EXPECT_NE(work.filename(), "target.avi");
  EXPECT_TRUE(fs::exists(work));
}

TEST_F(VideoFiles, AGifHoldsEveryFrameAndItsFirstMatchesThePicture) {
  {
    TGifFileWriter g(File("scene.gif"));
    for (int k = 0; k < 12; ++k) g.AddFrame(SceneFrame(160, 120, k));
    ASSERT_TRUE(g.Finish());
    EXPECT_EQ(g.FrameCount(), 12);
  }
  const auto p = Probe(File("scene.gif"), "v:0", "codec_name,width,height,nb_read_frames");
  EXPECT_EQ(p.at("codec_name"), "gif");
  EXPECT_EQ(p.at("width"), "160");
  EXPECT_EQ(p.at("nb_read_frames"), "12");
  const auto frames = Decode(File("scene.gif"), 160, 120);
  ASSERT_GE(frames.size(), 1u);
  // A smooth picture of many more colours than 256 comes back close.
  EXPECT_GE(Psnr(SceneFrame(160, 120, 0), frames[0]), 30.0);
  // A picture of 180 colours, each 50 levels from the next, comes back
  // within the palette's precision (the colour cut keeps 5 bits a channel).
  TRgbImage blocks(180, 20);
  for (int x = 0; x < 180; ++x)
    for (int y = 0; y < 20; ++y) {
      const int c = x;
      // The column number is split into base-6 digits: x = 100 is 2 * 36 + 4 * 6 + 4 and gives
      // (200, 200, 100). Blue stops at 4 * 50, so there are 6 * 6 * 5 = 180 different colours, few
      // enough for one palette.
      blocks.At(x, y)[0] = uint8_t(50 * (c % 6));
      blocks.At(x, y)[1] = uint8_t(50 * (c / 6 % 6));
      blocks.At(x, y)[2] = uint8_t(50 * (c / 36));
    }
  {
    TGifFileWriter g(File("blocks.gif"));
    g.AddFrame(blocks);
    g.AddFrame(SceneFrame(180, 20, 0));
    ASSERT_TRUE(g.Finish());
  }
  const auto back = Decode(File("blocks.gif"), 180, 20);
  ASSERT_EQ(back.size(), 2u);
  int worst = 0;
  for (size_t k = 0; k < blocks.Rgb.size(); ++k) worst = std::max(worst, std::abs(blocks.Rgb[k] - back[0].Rgb[k]));
  // Dropping the low 3 bits of a channel moves it by at most 7.
  EXPECT_LE(worst, 7);
  // No loop count: no application block that would carry one.
  std::ifstream in(File("scene.gif"), std::ios::binary);
  // The parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("NETSCAPE2.0"), std::string::npos);
  EXPECT_EQ(Names(), (std::vector<std::string>{"blocks.gif", "scene.gif"}));
}

TEST_F(VideoFiles, UncompressedFramesDecodeToTheirPixelsAtTheGivenRate) {
  // Odd widths need the rows' padding to 4 bytes; both depths.
  for (int bits : {24, 32}) {
    TAviSettings s;
    s.Codec = TAviCodec::Uncompressed;
    s.BitsPerPixel = bits;
    // 1000 / 100 gives 10 frames a second and overrides the default frame time, which alone would
    // give 1.
    s.Rate = 1000;
    s.Scale = 100;
    {
      TAviFileWriter w(File("raw.avi"), s);
      // At 24 bits a row of 161 pixels takes 483 bytes and is padded to 484; at 32 bits its 644
      // need no padding. Steps of 5 move the ball about 8 pixels, so a repeated or swapped frame
      // would fail the comparison.
      for (int k = 0; k < 4; ++k) w.AddFrame(SceneFrame(161, 97, 5 * k));
      ASSERT_TRUE(w.Finish());
    }
    const auto p = Probe(File("raw.avi"), "v:0", "codec_name,width,height,r_frame_rate,nb_read_frames");
    EXPECT_EQ(p.at("codec_name"), "rawvideo") << bits;
    EXPECT_EQ(p.at("width"), "161");
    EXPECT_EQ(p.at("r_frame_rate"), "10/1");
    EXPECT_EQ(p.at("nb_read_frames"), "4");
    const auto frames = Decode(File("raw.avi"), 161, 97);
    ASSERT_EQ(frames.size(), 4u) << bits;
    // Nothing is lost without compression, so the bytes must be equal, not just close.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(frames[size_t(k)].Rgb, SceneFrame(161, 97, 5 * k).Rgb) << bits << " " << k;
  }
  // Rate and scale also time JPEG frames: 1000 / 200 is 5 a second.
  TAviSettings m;
  m.Rate = 1000;
  m.Scale = 200;
  WriteScene("slow.avi", 3, m);
  EXPECT_EQ(Probe(File("slow.avi"), "v:0", "r_frame_rate").at("r_frame_rate"), "5/1");
}

TEST_F(VideoFiles, AFailedFrameMakesTheWriterRefuseEveryLaterOne) {
  TAviFileWriter w(File("failed.avi"), TAviSettings{});
  // An empty picture has no pixels and is refused. The good frame after it must fail too, and
  // neither counts, so Finish reports that nothing was written.
  EXPECT_THROW(w.AddFrame(TRgbImage{}), EVideoError);
  EXPECT_THROW(w.AddFrame(SceneFrame(64, 48, 0)), EVideoError);
  EXPECT_EQ(w.FrameCount(), 0);
  EXPECT_FALSE(w.Finish());
}
