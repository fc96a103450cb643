/*
 * Builds a front-back panorama from two square fisheye lens pictures on a software GPU device,
 * doing only that job. Initialize creates the device, compiles the three-pass effect, makes two
 * writable lens textures and a render target, then splits the panorama into 32 bands of 128 cells.
 * Each cell is classed by its angle from lens 0's axis as lens 0 only, lens 1 only or seam, and
 * runs of one class become triangle strips in one vertex buffer, listed by pass. Frame then
 * uploads both pictures, draws each pass's strips in one call and reads the panorama back.
 * Initialize must succeed before Frame is called, because Frame relies on the layout and
 * rasterizer state that Initialize sets on the device.
 */
#include "bench/RenderFloor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "renderer/LensModel.h"

using namespace platform;

namespace {

// Divides each lens's angle before LensRadius. kHalfTransition makes the seam blend run from 86 to
// 94 degrees off lens 0's axis.
constexpr float kHalfAngle = 117.5f;     // the default lens
constexpr float kHalfTransition = 4.0f;  // the blended seam
// 32 rows by 128 columns of cells, so at most 4096 cells and 32 * 128 = 4096 strips if every cell
// changed class.
constexpr int kBands = 32;
constexpr int kChunks = 128;

// The default lens (117.5 degrees) and its radius polynomial, as the renderer's lens model.
// A cell corner carries both lenses' texture coordinates and lens 1's seam alpha.
const char kEffect[] = R"(QVEFFECT 1
technique Floor
input POSITION vec2 inPosition
input TEXCOORD vec4 inUv
input ANGLE float inAlpha
var texture lens0
var texture lens1
vertex 0 1 2
out vec4 uv;
out float alpha;
void main() {
  uv = inUv;
  alpha = inAlpha;
  gl_Position = vec4(inPosition, 0.0, 1.0);
}
end
fragment 0
in vec4 uv;
out vec4 colour;
void main() { colour = texture(lens0, uv.xy); }
end
fragment 1
in vec4 uv;
out vec4 colour;
void main() { colour = texture(lens1, uv.zw); }
end
fragment 2
in vec4 uv;
in float alpha;
out vec4 colour;
void main() { colour = mix(texture(lens0, uv.xy), texture(lens1, uv.zw), alpha); }
end
)";

// Field order and sizes must match the input layout in Initialize: x and y at byte 0, the four
// texture coordinates at byte 8, alpha at byte 24. That makes 28 bytes, which is the stride passed
// in Frame.
struct Corner {
  float x, y;
  float uv[4];
  float alpha;
};

// Degrees from lens 0's axis of the panorama point (u, v), both 0..1, and
// the corner there.
Corner CornerAt(double u, double v, double* angle0) {
  // u maps to longitude from -pi to pi and v to latitude from -pi/2 to pi/2, and d is a unit
  // direction with z along lens 0's axis. For example, u = v = 0.5 gives d = (0, 0, 1), theta0 = 0
  // and both of lens 0's coordinates at 0.5, the centre of its picture.
  const double lon = (u * 2.0 - 1.0) * M_PI, lat = (v - 0.5) * M_PI;
  const double d[3] = {std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
  // The clamp keeps acos in its domain when rounding pushes d[2] just past plus or minus 1.
  const double theta0 = std::acos(std::clamp(d[2], -1.0, 1.0)) * 180.0 / M_PI;
  const double len = std::hypot(d[0], d[1]);
  // On the axis itself len is near zero, so the direction becomes 0 instead of a division by zero,
  // and the coordinates fall on the picture centre.
  const double nx = len > 1e-9 ? d[0] / len : 0.0, ny = len > 1e-9 ? d[1] / len : 0.0;
  const double r0 = lensmodel::LensRadius(static_cast<float>(theta0 / kHalfAngle), kHalfAngle);
  // Lens 1 faces the other way, so its angle is 180 - theta0 and its x coordinate is mirrored (0.5
  // minus, not plus).
  const double r1 = lensmodel::LensRadius(static_cast<float>((180.0 - theta0) / kHalfAngle), kHalfAngle);
  *angle0 = theta0;
  // Alpha is (94 - (180 - theta0)) / 8, clamped to 0..1. It is 0 up to theta0 = 86 and 1 from 94
  // on. At theta0 = 90 it is 4 / 8 = 0.5, an even mix in fragment 2.
  const double a = std::clamp((90.0 + kHalfTransition - (180.0 - theta0)) / (2.0 * kHalfTransition), 0.0, 1.0);
  // Panorama position u, v from 0 to 1 becomes clip space from -1 to 1.
  return Corner{static_cast<float>(u * 2.0 - 1.0),
                static_cast<float>(v * 2.0 - 1.0),
                {static_cast<float>(0.5 + 0.5 * r0 * nx), static_cast<float>(0.5 + 0.5 * r0 * ny),
                 static_cast<float>(0.5 - 0.5 * r1 * nx), static_cast<float>(0.5 + 0.5 * r1 * ny)},
                static_cast<float>(a)};
}

}  // namespace

HRESULT CRenderFloor::Initialize(int lensSize, int width, int height) {
  lensSize_ = lensSize;
  width_ = width;
  height_ = height;
  HRESULT hr = GpuDevice::Create(GpuDriver::Software, &device_);
  if (FAILED(hr)) return hr;
  std::string errors;
  hr = device_->CreateEffectFromMemory(kEffect, std::strlen(kEffect), &effect_, &errors);
  if (FAILED(hr)) {
    std::fprintf(stderr, "floor effect: %s\n", errors.c_str());
    return hr;
  }
  // Byte offsets 0, 8 and 24 follow the Corner layout; the semantic names match the effect's
  // inputs.
  const InputElementDesc input[3] = {{"POSITION", 0, GpuFormat::R32G32_FLOAT, 0, 0},
                                     {"TEXCOORD", 0, GpuFormat::R32G32B32A32_FLOAT, 0, 8},
                                     {"ANGLE", 0, GpuFormat::R32_FLOAT, 0, 24}};
  // The layout is checked against pass 0 only. All three passes use the same vertex stage ("vertex
  // 0 1 2"), so it fits each of them.
  hr = device_->CreateInputLayout(input, 3, effect_->GetTechniqueByName("Floor")->GetPassByIndex(0), &layout_);
  if (FAILED(hr)) return hr;
  device_->IASetInputLayout(layout_);
  RasterizerDesc rd;
  // No culling, so every triangle is drawn whichever way its strip winds.
  rd.cullMode = GpuCull::None;
  std::shared_ptr<GpuRasterizerState> rasterizer;
  hr = device_->CreateRasterizerState(rd, &rasterizer);
  if (FAILED(hr)) return hr;
  device_->RSSetState(rasterizer);
  for (int lens = 0; lens < 2; ++lens) {
    TextureDesc d;
    d.width = d.height = static_cast<uint32_t>(lensSize);
    // Dynamic and CPU-writable, so Frame can overwrite each lens picture with Update on every
    // call.
    d.usage = GpuUsage::Dynamic;
    d.bindFlags = GPU_BIND_SHADER_RESOURCE;
    d.cpuAccessFlags = GPU_CPU_ACCESS_WRITE;
    hr = device_->CreateTexture2D(d, nullptr, &lens_[lens]);
    if (SUCCEEDED(hr)) hr = device_->CreateShaderResourceView(lens_[lens], &lensView_[lens]);
    if (FAILED(hr)) return hr;
  }
  TextureDesc t;
  t.width = static_cast<uint32_t>(width);
  t.height = static_cast<uint32_t>(height);
  t.bindFlags = GPU_BIND_SHADER_RESOURCE | GPU_BIND_RENDER_TARGET;
  hr = device_->CreateTexture2D(t, nullptr, &target_);
  if (SUCCEEDED(hr)) hr = device_->CreateRenderTargetView(target_, &targetView_);
  if (FAILED(hr)) return hr;

  // Per band, runs of cells of one kind become one strip; a cell's kind
  // comes from a 5 x 5 grid of its points with half a degree to spare.
  std::vector<Corner> vertices;
  for (int band = 0; band < kBands; ++band) {
    int start = 0, kind = -1;
    // Records one strip with its first vertex index and a count of 2 * (end - start + 1): a top
    // and a bottom corner for each column from start to end. For one cell (end = start + 1) that
    // is 4 vertices, two triangles. The column at end is also the next run's start column, so
    // neighbouring strips share their edge.
    auto close = [&](int end) {
      list_.push_back({kind, static_cast<uint32_t>(vertices.size()), static_cast<uint32_t>(2 * (end - start + 1))});
      double unused;
      for (int c = start; c <= end; ++c) {
        vertices.push_back(CornerAt(static_cast<double>(c) / kChunks, static_cast<double>(band) / kBands, &unused));
        vertices.push_back(CornerAt(static_cast<double>(c) / kChunks, static_cast<double>(band + 1) / kBands, &unused));
      }
    };
    for (int chunk = 0; chunk < kChunks; ++chunk) {
      double lo = 180, hi = 0;
      // Samples i/4 and j/4 run from 0 to 1 inclusive, so a cell's edges and its middle points are
      // all measured. lo and hi start at the extremes so the first sample sets both.
      for (int i = 0; i <= 4; ++i) {
        for (int j = 0; j <= 4; ++j) {
          double a;
          CornerAt((chunk + i / 4.0) / kChunks, (band + j / 4.0) / kBands, &a);
          lo = std::min(lo, a);
          hi = std::max(hi, a);
        }
      }
      // For example, a cell whose samples span 84 to 86 degrees has hi = 86, which is not below
      // 85.5, and lo = 84, which is not above 94.5, so it becomes kind 2 and is drawn with the
      // blend.
      const int k = hi < 90.0 - kHalfTransition - 0.5 ? 0 : (lo > 90.0 + kHalfTransition + 0.5 ? 1 : 2);
      // The first cell of a band only sets kind. After that, each change of kind closes the run so
      // far, ending at this cell's left column.
      if (k != kind && kind >= 0) close(chunk);
      if (k != kind) start = chunk;
      kind = k;
    }
    // The last run ends at column 128, the right edge of the panorama (u = 1).
    close(kChunks);
  }
  BufferDesc b;
  b.byteWidth = static_cast<uint32_t>(vertices.size() * sizeof(Corner));
  b.bindFlags = GPU_BIND_VERTEX_BUFFER;
  hr = device_->CreateBuffer(b, vertices.data(), &rectangles_);
  if (FAILED(hr)) return hr;
  // The sort is stable, so strips keep their band order within a pass; Frame needs the list
  // grouped by pass.
  std::stable_sort(list_.begin(), list_.end(), [](const Rectangle& a, const Rectangle& b) { return a.pass < b.pass; });
  return S_OK;
}

HRESULT CRenderFloor::Frame(const uint8_t* lens0, const uint8_t* lens1, uint8_t* destination, std::size_t capacity) {
  const Rect box{0, 0, lensSize_, lensSize_};
  const uint8_t* pictures[2] = {lens0, lens1};
  for (int lens = 0; lens < 2; ++lens) {
    // Each picture must hold lensSize * lensSize pixels of 4 bytes, with rows packed at lensSize *
    // 4 bytes.
    const HRESULT hr = lens_[lens]->Update(&box, pictures[lens], static_cast<uint32_t>(lensSize_) * 4);
    if (FAILED(hr)) return hr;
  }
  device_->OMSetRenderTargets(targetView_, nullptr);
  Viewport vp;
  vp.width = static_cast<uint32_t>(width_);
  vp.height = static_cast<uint32_t>(height_);
  device_->RSSetViewports(vp);
  device_->IASetVertexBuffers(0, rectangles_, sizeof(Corner), 0);
  device_->IASetPrimitiveTopology(GpuTopology::TriangleStrip);
  effect_->GetVariableByName("lens0")->SetResource(lensView_[0]);
  effect_->GetVariableByName("lens1")->SetResource(lensView_[1]);
  // The rectangles of one pass (the list is sorted by pass) go in one call.
  for (std::size_t i = 0; i < list_.size();) {
    const int pass = list_[i].pass;
    // A Rectangle's pass is also the effect's pass index, so kind 0, 1 or 2 selects fragment 0, 1
    // or 2.
    const HRESULT hr = effect_->GetTechniqueByName("Floor")->GetPassByIndex(static_cast<uint32_t>(pass))->Apply(0);
    if (FAILED(hr)) return hr;
    std::vector<std::int32_t> starts, counts;
    for (; i < list_.size() && list_[i].pass == pass; ++i) {
      starts.push_back(static_cast<std::int32_t>(list_[i].first));
      counts.push_back(static_cast<std::int32_t>(list_[i].count));
    }
    device_->DrawRanges(starts.data(), counts.data(), starts.size());
  }
  // Rows are read back packed at width * 4 bytes, so destination needs width * height * 4 bytes;
  // capacity is handed on as its size.
  return device_->ReadPixels(target_, Rect{0, 0, width_, height_}, destination, static_cast<uint32_t>(width_) * 4,
                             capacity);
}
