// mkexe: BRIVANE.EXE from the loader stub and the image linked at 0 and at 16 MB, whose
// differing dwords are the addresses the stub relocates at load.
//   mkexe STUB.EXE IMAGE0.BIN IMAGE16.BIN OUT.EXE
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Finds the relocations of a flat image by comparing two links of it made 16 MB apart, then packs
// stub, header, image and relocation list into one file. Both images pass the size and header
// checks before they are padded and compared byte by byte. A difference that is not exactly one
// shifted dword ends the run before the output is opened. What gets written is the image linked at
// 0, so each listed dword holds an offset from the load address.
constexpr uint32_t SECOND_BASE = 0x01000000;
constexpr uint32_t IMAGE_MAGIC = 0x4D495642;     // 'BVIM', the image header's
constexpr uint32_t PAYLOAD_MAGIC = 0x31585642;   // 'BVX1', the payload header's

bool file_read(const char *path, std::vector<uint8_t> *data)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Little-endian and without a bounds check: the caller guarantees that offset + 3 lies inside the
// data.
uint32_t dword_at(const std::vector<uint8_t> &data, size_t offset)
{
    return static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
           static_cast<uint32_t>(data[offset + 2]) << 16 |
           static_cast<uint32_t>(data[offset + 3]) << 24;
}

void dword_put(std::vector<uint8_t> *out, uint32_t value)
{
    for (int i = 0; i < 4; i++)
        out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}   // namespace

int main(int argc, char **argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: mkexe STUB.EXE IMAGE0.BIN IMAGE16.BIN OUT.EXE\n");
        return 2;
    }
    std::vector<uint8_t> stub, low, high;
    if (!file_read(argv[1], &stub) || !file_read(argv[2], &low) || !file_read(argv[3], &high)) {
        std::fprintf(stderr, "mkexe: cannot read the stub or an image\n");
        return 1;
    }
    // The size test must precede dword_at, which reads the first 16 bytes as four header dwords.
    if (low.size() != high.size() || low.size() < 16 || dword_at(low, 0) != IMAGE_MAGIC) {
        std::fprintf(stderr, "mkexe: the two images do not match or have no header\n");
        return 1;
    }
    // The header holds addresses, so the low image's values are offsets from its start.
    uint32_t image_bytes = dword_at(low, 4);
    uint32_t memory_bytes = dword_at(low, 8);
    uint32_t entry = dword_at(low, 12);
    if (image_bytes < low.size() || memory_bytes < image_bytes || entry >= image_bytes) {
        std::fprintf(stderr, "mkexe: the image header is inconsistent\n");
        return 1;
    }
    // The header may count more bytes than the file holds; the missing tail becomes zeros in both
    // images, so it yields no relocations.
    low.resize(image_bytes, 0);
    high.resize(image_bytes, 0);
    std::vector<uint32_t> relocations;
    for (size_t i = 0; i < low.size(); i++) {
        if (low[i] == high[i])
            continue;
        // Adding 16 MB changes only the top byte of an address.
        if (i < 3 || dword_at(high, i - 3) - dword_at(low, i - 3) != SECOND_BASE) {
            std::fprintf(stderr, "mkexe: byte %zu differs but is no 32-bit address\n", i);
            return 1;
        }
        // The differing byte is the dword's last, so the dword starts three bytes earlier. Bytes
        // 34 12 00 00 against 34 12 00 01 at offset 0x20 differ at 0x23 and record 0x20.
        relocations.push_back(static_cast<uint32_t>(i - 3));
    }
    std::vector<uint8_t> out = stub;
    dword_put(&out, PAYLOAD_MAGIC);
    dword_put(&out, image_bytes);
    dword_put(&out, memory_bytes);
    dword_put(&out, entry);
    // The count completes a header of five dwords; the list itself follows the image.
    dword_put(&out, static_cast<uint32_t>(relocations.size()));
    out.insert(out.end(), low.begin(), low.end());
    for (uint32_t offset : relocations)
        dword_put(&out, offset);
    std::ofstream file(argv[4], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(out.data()),
               static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::fprintf(stderr, "mkexe: cannot write %s\n", argv[4]);
        return 1;
    }
    std::printf("mkexe: %s: %zu bytes (stub %zu, image %u, memory %u, %zu relocations)\n", argv[4],
                out.size(), stub.size(), image_bytes, memory_bytes, relocations.size());
    return 0;
}
