// One workshop frame at 1024 x 768 in 32 bits, over the sample's pictures: all twelve tabs full,
// four arrivals, a pending three-input combination shown in state 0 and an object carried. The
// page's Update and its Draw are timed apart, each against a plain copy of the frame's bytes in
// the same iteration; the counters give Update over Draw (goal: at most 0.25) and the whole frame
// (Update then Draw) over the copy.
#include "core/Core.h"
#include "display/Draw.h"
#include "display/DirectDrawSurface.h"
#include "display/DirectXLists.h"
#include "display/FontManager.h"
#include "display/Input.h"
#include "display/PixelFormat.h"
#include "game/atelier/AtelierInterface.h"
#include "game/hud/GameInterface.h"
#include "game/inventory/CombiManager.h"
#include "game/inventory/Inventory.h"
#include "platform/ddraw/DirectDraw.h"
#include "resources/FileManager.h"
#include "resources/StringManager.h"
#include "scene/SprItem.h"
#include "scene/SprLib.h"
#include "script/ScriptManager.h"

#include "../PairedTiming.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#ifndef ALDANE_DATA_DIR
#define ALDANE_DATA_DIR "Datas"
#endif

namespace
{
constexpr int32_t kWidth = 1024, kHeight = 768;
constexpr uint32_t kFrameMs = 16;

const FontRecord kFonts[] = {{"Arial", -12, 400, 0}, {"Arial", -20, 700, 0}};

// The sample's objects, each a core item of its own picture.
const char* const kObjects[] = {"SangleCourte",   "SangleMoyenne", "SangleLongue",          "Casserole",
                                "FruitDeGladiata", "FruitDeVoracia", "MelangeGladiataVoracia", "BidonDAcide",
                                "BidonVide",       "CotonLunaire",   "Fulmicoton",             "TonneletDePoudre",
                                "BarreDeFer",      "PoudreAFusil",   "Plume",                  "Caillou"};
constexpr size_t kObjectCount = sizeof kObjects / sizeof kObjects[0];

// The core, the in-game interface as its main page and the workshop page over it, with the
// inventory filled as the frame needs it.
class Workshop
{
public:
    Workshop()
    {
        core = new CCore();
        CCore::SetCore(core);
        auto driver = EnumerateDirectDrawDrivers();
        if (driver == GetDriverListEnd())
            return;
        CDirectDraw::Driver(*driver);
        core->SetScreenWidth(kWidth);
        core->SetScreenHeight(kHeight);
        core->SetScreenFormat(CPixelFormat::FromId(PF_X8R8G8B8));
        GetBackBuffer().Initialize(kWidth, kHeight, core->GetScreenFormat(), DDS_SYSTEM_MEMORY);
        Clear(GetBackBuffer(), 0xFF000000u);
        core->GetFontManager()->SetScreenSize(kWidth, kHeight);
        core->GetFontManager()->CreateFonts(2, kFonts, 0);
        CFileManager* files = core->GetFileManager();
        files->SetDevMode(true);
        files->SetRootPath((std::string(ALDANE_DATA_DIR) + "/").c_str());
        core->SetDevMode(true);
        core->GetStringManager()->Load("Txt\\ZP3.bin");
        InitializeSprLib();
        core->GetScriptManager()->Create(nullptr);

        game = std::make_unique<CGameInterface>();
        core->SetMainInterface(game.get());
        game->Create(nullptr);
        ResetInventory();
        for (const char* name : kObjects)
        {
            CSprItem* item = new CSprItem();
            const std::string file = std::string("Spr\\O_") + name + ".SPR";
            if (!item->Create(name, file.c_str(), -1, 0.0f, 0.0f, kWidth, kHeight, true, false))
            {
                std::fprintf(stderr, "bench_atelier: no picture %s under %s\n", file.c_str(), ALDANE_DATA_DIR);
                delete item;
                continue;
            }
            core->AddItem(item);
        }
        Fill();

        page = std::make_unique<CAtelierInterface>(kWidth, kHeight);
        page->m_pPreviousPage = game.get();
        core->SetCurrentInterface(page.get());
        page->Create("scp\\Interface\\AtelierInterface.scp");
        // Over a cell, still: the hover has settled before the measure.
        MouseX = 400;
        MouseY = 200;
        for (int i = 0; i < 4; ++i)
            Update();
        Draw();
        WriteFrame();
        ready = true;
    }
    ~Workshop()
    {
        // The core deletes its current page when it goes: the page is this object's.
        core->SetCurrentInterface(nullptr);
        page.reset();
        ResetInventory();
        core->SetMainInterface(nullptr);
        game.reset();
        core->GetScriptManager()->Destroy();
        ReleaseSprLib();
        GetBackBuffer().Release();
        CCore::SetCore(nullptr);
    }

    void Update()
    {
        now += kFrameMs;
        page->Update(now);
    }
    void Draw() { page->Draw(); }

    bool ready = false;
    std::unique_ptr<CAtelierInterface> page;

private:
    // With ALDANE_BENCH_FRAME set, the measured frame as a binary PPM of that name, to look at.
    void WriteFrame()
    {
        const char* path = std::getenv("ALDANE_BENCH_FRAME");
        CDirectDrawSurface& back = GetBackBuffer();
        if (!path || back.format.bitsPerPixel != 32)
            return;
        std::FILE* file = std::fopen(path, "wb");
        if (!file)
            return;
        std::fprintf(file, "P6\n%u %u\n255\n", back.width, back.height);
        CSurfaceLock lock(back, SURFACE_LOCK_READ);
        for (uint32_t y = 0; y < back.height; ++y)
            for (uint32_t x = 0; x < back.width; ++x)
            {
                uint32_t p = 0;
                std::memcpy(&p, back.PixelAddress(int32_t(x), int32_t(y)), 4);
                const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
                std::fwrite(rgb, 1, 3, file);
            }
        std::fclose(file);
    }

    // Every cell of the twelve tabs, four arrivals, the three-input rule "Combi020" pending on two
    // of its inputs (its third slot a question mark) and the iron bar carried.
    void Fill()
    {
        CInventoryStore& store = GetInventory();
        const uint32_t time = now;
        size_t next = 0;
        for (int32_t tab = 0; tab < INVENTORY_TABS; ++tab)
            for (int32_t x = 0; x < INVENTORY_COLUMNS; ++x)
                for (int32_t y = 0; y < INVENTORY_ROWS; ++y)
                    store.Cell(tab, x, y) = CInventoryObject(kObjects[next++ % kObjectCount], -1, time);
        for (const char* name : {"Plume", "Caillou", "CotonLunaire", "BidonDAcide"})
            store.m_Arrivals.push_back(CInventoryObject(name, -1, time));
        if (CCombiManager* combis = game->GetCombiManager())
        {
            int32_t id = -1, a = -1, b = -1;
            if (combis->StartCombination(CInventoryObject("Casserole", -1, time),
                                         CInventoryObject("FruitDeGladiata", -1, time), id, a, b))
                store.m_nPendingFormula = id;
        }
        store.m_Carried = CInventoryObject("BarreDeFer", -1, time);
        if (auto* bar = dynamic_cast<CSprItem*>(core->FindItem("BarreDeFer")))
            store.m_pDragSprite = bar->CreateCopy("BarreDeFer", 0.0f, 0.0f);
    }

    CCore* core = nullptr;
    std::unique_ptr<CGameInterface> game;
    uint32_t now = 100000;
};

// A plain copy of the frame's bytes, the baseline.
struct FrameCopy
{
    std::vector<uint32_t> from = std::vector<uint32_t>(size_t(kWidth) * kHeight, 0x00806040u);
    std::vector<uint32_t> to = std::vector<uint32_t>(size_t(kWidth) * kHeight);
    void operator()()
    {
        std::memcpy(to.data(), from.data(), to.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(to.data());
    }
};

void WorkshopFrame(benchmark::State& state)
{
    Workshop workshop;
    if (!workshop.ready)
    {
        state.SkipWithError("no display driver");
        return;
    }
    FrameCopy copy;
    auto update = [&] { workshop.Update(); };
    auto draw = [&] { workshop.Draw(); };
    std::vector<double> u, d, c;
    for (auto _ : state)
    {
        const double tu = bench::Seconds(update);
        const double td = bench::Seconds(draw);
        c.push_back(bench::Seconds(copy));
        u.push_back(tu);
        d.push_back(td);
        state.SetIterationTime(tu + td);
    }
    const double mu = bench::Median(u), md = bench::Median(d), mc = bench::Median(c);
    state.counters["update_us"] = mu * 1e6;
    state.counters["draw_us"] = md * 1e6;
    state.counters["copy_us"] = mc * 1e6;
    state.counters["update_to_draw"] = md > 0 ? mu / md : 0;
    state.counters["update_to_copy"] = mc > 0 ? mu / mc : 0;
    state.counters["draw_to_copy"] = mc > 0 ? md / mc : 0;
    state.counters["frame_to_copy"] = mc > 0 ? (mu + md) / mc : 0;
}
BENCHMARK(WorkshopFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(400);
} // namespace

BENCHMARK_MAIN();
