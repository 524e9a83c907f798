// Compilation of any project that reads: it must end with a result text,
// never in a crash or a hang; a successful compilation leaves every used item
// with storage and a descriptor whose byte sum matches the images.

#include "FuzzLibrary.h"
#include "FuzzGui.h"

#include "Checksum.h"
#include "Error.h"
#include "TCompilation.h"
#include "TFileSystem.h"
#include "TGrafPrvek.h"
#include "TItem.h"
#include "TItemAdapter.h"
#include "TLibReader.h"
#include "TLibrary.h"
#include "TProjekt.h"
#include "TSchema.h"
#include "TTokens.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Beside the standard modules: every width of output and input, constants,
// mappings, fixed addresses, constraints and code in every phase.
const char* const kExtraModules = R"(
skupina Test {
  prvek O8 ("*48,16;") { outputs: (48,8); byte Q; };
  prvek O16 ("*48,16;") { outputs: (48,8); word Q; };
  prvek O32 ("*48,16;") { outputs: (48,8); dword Q; };
  prvek I32 ("*48,16;") { inputs: (0,8); bit *A; dword R; run {
	movl	xwa,#0x12345678
	bbs	[_A],i_set
	movl	xwa,#0
i_set:
	movl	[_R],xwa
    }; };
  prvek MAP ("*48,16;") { outputs: (48,8); var word Q; bit B @Q+3; byte L @Q; const byte K !const(7); };
  prvek FIX ("*48,16;") { byte F $ 0x1080*8; bit G $ 0x1081*8+2 = 1; };
  prvek TAB ("*48,16;") { dword T[8]; const word C[3] = 2; };
  prvek PH ("*48,16;") { rare; local demand O8; global exclude FIX;
    bit X;
    init {
	clrb	[_X]
    };
    load(1) {
	setb	[_X]
    };
    store(2) {
	clrb	[_X]
    };
    nostep {
	setb	[_X]
    };
    do1ms {
	setb	[_X]
    };
    run(3) {
	.resource RegisterBank assign bank
    };
  };
};
)";

qx::TLibrary& library()
{
    return fuzzLibrary(kExtraModules);
}

// The work file goes nowhere.
class NullFileSystem : public qx::TFileSystem {
    class NullWriter : public Writer {
    public:
        void Write(std::string_view) override {}
        void Flush() override {}
        void Close() override {}
    };

public:
    bool Exists(const std::filesystem::path&) const override { return false; }
    std::string Read(const std::filesystem::path& path) const override
    {
        throw qx::Error("Cannot read " + path.string());
    }
    std::unique_ptr<Writer> Create(const std::filesystem::path&) override { return std::make_unique<NullWriter>(); }
    void Rename(const std::filesystem::path&, const std::filesystem::path&) override {}
    void Remove(const std::filesystem::path&) override {}
    std::optional<int64_t> ModificationTime(const std::filesystem::path&) const override { return std::nullopt; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ensureGuiApplication();
    static NullFileSystem files;
    qx::TProjekt project(&library());
    project.SetFileSystem(&files);
    qx::TTokens tokens(std::string(reinterpret_cast<const char*>(data), size));
    try {
        project.ReadBlock(tokens);
    } catch (const qx::Error&) {
        return 0;
    }

    qx::TImages images;
    qx::TCompilation compilation(project, images);
    const std::string result = compilation.Compile();
    if (compilation.progress() != -1 || project.compiled != result.empty())
        std::abort();
    if (!result.empty())
        return 0;

    for (const auto& sheet : project.sheets)
        for (const auto& element : sheet->elements)
            for (const auto& item : element->items)
                if (qx::needsStorage(*item) && item->Address() < 0)
                    std::abort();
    uint32_t sum = 0;
    for (const qx::TEPROM& image : images.all())
        sum = qx::byteSum(sum, image.bytes().data(), image.bytes().size() - (&image == &images.desc() ? 4 : 0));
    if (uint32_t(images.desc().ReadLong(qx::desc::kByteSum)) != sum)
        std::abort();
    return 0;
}
