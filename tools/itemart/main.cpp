// Draws the item pictures the local player needs, from our own tables:
// one picture per entry of the kind table ("config/terrain.jml" source) under
// the icon name the entry gives, into media/icon/ui_true_life/ (what screens
// show) and media/icon/true_life/ (what models in the world wear: for a cube
// its flat side, else the same picture), for a cube the sheet of its sides
// the hand holds it by (media/icon/cube_sides/), the fallback icon media/icon/0.png,
// and the selection frame
// (media/obj/线框/线框.X, a wire cube of twelve thin beams, and its picture).
// Cubes are drawn as small isometric cubes from their atlas cells, plants
// flat from their cell, other items as simple shapes by kind.
// Usage: itemart <terrain.jml.xml> <atlas.png> <Bin dir>
#include "common/PngWriter.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int Icon = 64;
constexpr int AtlasCell = 64;

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Picture {
    int w = 0, h = 0;
    std::vector<Rgba> px;
    Picture(int width = Icon, int height = Icon) : w(width), h(height), px(std::size_t(width) * height) {}
    Rgba& at(int x, int y) { return px[std::size_t(y) * w + x]; }
    Rgba get(int x, int y) const
    {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return px[std::size_t(y) * w + x];
    }
    void put(int x, int y, Rgba c)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            at(x, y) = c;
    }
    bool save(const std::string& path) const
    {
        return writeRgbaPng(path.c_str(), w, h, reinterpret_cast<const unsigned char*>(px.data()));
    }
};

Rgba shade(Rgba c, double f)
{
    auto s = [f](int v) { return std::uint8_t(std::clamp(int(v * f), 0, 255)); };
    return {s(c.r), s(c.g), s(c.b), c.a};
}

bool readPng(const std::string& path, Picture& out)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGBA;
    out = Picture(int(image.width), int(image.height));
    if (!png_image_finish_read(&image, nullptr, out.px.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

void makeDirs(const std::string& path)
{
    for (std::size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0755);
}

// One atlas cell, sampled at (u, v) in 0..1.
struct Cell {
    const Picture* atlas = nullptr;
    int cx = 0, cy = 0;
    Rgba sample(double u, double v) const
    {
        const int x = cx * AtlasCell + std::clamp(int(u * AtlasCell), 0, AtlasCell - 1);
        const int y = cy * AtlasCell + std::clamp(int(v * AtlasCell), 0, AtlasCell - 1);
        return atlas->get(x, y);
    }
};

// Solves p = o + u * a + v * b for (u, v).
bool faceUv(double px, double py, double ox, double oy, double ax, double ay, double bx, double by, double& u,
            double& v)
{
    const double det = ax * by - ay * bx;
    if (std::fabs(det) < 1e-9)
        return false;
    const double dx = px - ox, dy = py - oy;
    u = (dx * by - dy * bx) / det;
    v = (ax * dy - ay * dx) / det;
    return u >= 0 && u < 1 && v >= 0 && v < 1;
}

// An isometric cube: the top face and the two front faces, darker to the sides.
Picture cubeIcon(const Cell& top, const Cell& left, const Cell& right)
{
    Picture p;
    // Corners: top rhombus back (32,3), right (60,17), front (32,31), left (4,17); edges 29 high.
    const double bx = 32, by = 3, rx = 60, ry = 17, fx = 32, fy = 31, lx = 4, ly = 17, h = 29;
    for (int y = 0; y < Icon; ++y)
        for (int x = 0; x < Icon; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            double u, v;
            if (faceUv(px, py, lx, ly, bx - lx, by - ly, fx - lx, fy - ly, u, v))
                p.at(x, y) = top.sample(u, v);
            else if (faceUv(px, py, lx, ly, fx - lx, fy - ly, 0, h, u, v))
                p.at(x, y) = shade(left.sample(u, v), 0.8);
            else if (faceUv(px, py, fx, fy, rx - fx, ry - fy, 0, h, u, v))
                p.at(x, y) = shade(right.sample(u, v), 0.62);
        }
    return p;
}

Picture flatIcon(const Cell& cell)
{
    Picture p;
    for (int y = 0; y < Icon; ++y)
        for (int x = 0; x < Icon; ++x)
            p.at(x, y) = cell.sample((x + 0.5) / Icon, (y + 0.5) / Icon);
    return p;
}

// A cube's sides for the cube held in the hand (the mesh CubeSides.X maps
// each face to its quarter): front upper left, side upper right, top lower
// left, bottom lower right.
Picture sidesSheet(const Cell& front, const Cell& side, const Cell& top, const Cell& bottom)
{
    Picture p(2 * Icon, 2 * Icon);
    const Cell* quarters[4] = {&front, &side, &top, &bottom};
    for (int q = 0; q < 4; ++q)
        for (int y = 0; y < Icon; ++y)
            for (int x = 0; x < Icon; ++x)
                p.at((q % 2) * Icon + x, (q / 2) * Icon + y) = quarters[q]->sample((x + 0.5) / Icon, (y + 0.5) / Icon);
    return p;
}

void line(Picture& p, double x0, double y0, double x1, double y1, double width, Rgba c)
{
    const double len = std::hypot(x1 - x0, y1 - y0);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const double px = x + 0.5 - x0, py = y + 0.5 - y0;
            const double t = std::clamp((px * (x1 - x0) + py * (y1 - y0)) / (len * len), 0.0, 1.0);
            const double dx = px - t * (x1 - x0), dy = py - t * (y1 - y0);
            if (dx * dx + dy * dy <= width * width / 4)
                p.at(x, y) = c;
        }
}

void disc(Picture& p, double cx, double cy, double r, Rgba c)
{
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r)
                p.at(x, y) = c;
}

// A hoe: a wooden handle and a blade in the material's colour.
Picture hoeIcon(Rgba blade)
{
    Picture p;
    line(p, 14, 54, 44, 14, 6, {120, 82, 44, 255});
    line(p, 14, 54, 44, 14, 2, {150, 106, 60, 255});
    line(p, 34, 12, 52, 12, 8, shade(blade, 0.75));
    line(p, 34, 11, 50, 11, 5, blade);
    line(p, 52, 12, 52, 22, 7, shade(blade, 0.75));
    return p;
}

// A sword, blade up and to the right.
Picture swordIcon(Rgba blade)
{
    Picture p;
    line(p, 20, 44, 50, 14, 7, shade(blade, 0.7));
    line(p, 20, 44, 50, 14, 4, blade);
    line(p, 14, 36, 28, 50, 5, {90, 70, 40, 255});
    line(p, 10, 54, 20, 44, 5, {120, 82, 44, 255});
    return p;
}

// An arrow, head up and to the right.
Picture arrowIcon()
{
    Picture p;
    line(p, 12, 52, 48, 16, 3, {150, 106, 60, 255});
    line(p, 48, 16, 40, 18, 4, {170, 170, 180, 255});
    line(p, 48, 16, 46, 24, 4, {170, 170, 180, 255});
    line(p, 12, 52, 12, 44, 3, {220, 60, 50, 255});
    line(p, 12, 52, 20, 52, 3, {220, 60, 50, 255});
    return p;
}

// The flying arrow: a thin square shaft 8 units long along +z (the bow
// scales it by 10), every face mapped onto the arrow picture.
bool writeArrowMesh(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    const double h = 0.15, z0 = -4, z1 = 4;
    const double v[8][3] = {{-h, -h, z0}, {h, -h, z0}, {h, h, z0}, {-h, h, z0},
                            {-h, -h, z1}, {h, -h, z1}, {h, h, z1}, {-h, h, z1}};
    for (const auto& p : v)
        out << "v " << p[0] << " " << p[1] << " " << p[2] << "\n";
    out << "vt 0 1\nvt 1 0\nvt 1 1\nvt 0 0\n";
    const int faces[6][4] = {{1, 2, 6, 5}, {2, 3, 7, 6}, {3, 4, 8, 7}, {4, 1, 5, 8}, {1, 4, 3, 2}, {5, 6, 7, 8}};
    for (const auto& f : faces)
        out << "f " << f[0] << "/1 " << f[1] << "/4 " << f[2] << "/2 " << f[3] << "/3\n";
    return bool(out);
}

// The bare hand: a fist.
Picture handIcon()
{
    Picture p;
    const Rgba skin{226, 178, 140, 255}, dark{186, 138, 104, 255};
    disc(p, 32, 30, 17, dark);
    disc(p, 32, 29, 15, skin);
    for (int k = 0; k < 4; ++k)
        line(p, 21 + 7.5 * k, 18, 21 + 7.5 * k, 26, 2, dark);
    line(p, 24, 44, 40, 44, 12, skin);
    line(p, 24, 52, 40, 52, 6, dark);
    return p;
}

// No picture of its own: a framed question mark.
Picture fallbackIcon()
{
    Picture p;
    const Rgba frame{90, 90, 96, 255}, fill{150, 150, 158, 255}, mark{250, 250, 250, 255};
    for (int y = 6; y < 58; ++y)
        for (int x = 6; x < 58; ++x)
            p.at(x, y) = (x < 10 || y < 10 || x >= 54 || y >= 54) ? frame : fill;
    line(p, 24, 24, 28, 18, 5, mark);
    line(p, 28, 18, 37, 18, 5, mark);
    line(p, 37, 18, 41, 24, 5, mark);
    line(p, 41, 24, 32, 33, 5, mark);
    line(p, 32, 33, 32, 38, 5, mark);
    disc(p, 32, 46, 3.5, mark);
    return p;
}

// Materials, food and the bow, by id; false for an id without a drawing.
bool materialIcon(int id, Picture& p)
{
    const Rgba wood{150, 106, 60, 255}, darkWood{110, 76, 40, 255};
    switch (id) {
    case 6001: // stick
        line(p, 18, 50, 46, 14, 7, darkWood);
        line(p, 18, 50, 46, 14, 4, wood);
        return true;
    case 6101: // apple
        disc(p, 32, 36, 17, {180, 30, 30, 255});
        disc(p, 27, 31, 6, {230, 90, 80, 255});
        line(p, 32, 20, 35, 11, 3, darkWood);
        line(p, 36, 14, 44, 12, 4, {70, 150, 50, 255});
        return true;
    case 6102: // bread
        for (int k = 0; k < 3; ++k)
            disc(p, 20 + 12 * k, 34, 12, {196, 140, 64, 255});
        line(p, 18, 30, 22, 38, 2, {150, 100, 40, 255});
        line(p, 30, 30, 34, 38, 2, {150, 100, 40, 255});
        line(p, 42, 30, 46, 38, 2, {150, 100, 40, 255});
        return true;
    case 6103: // raw meat
    case 6104: // cooked meat
        disc(p, 34, 32, 16, id == 6103 ? Rgba{210, 80, 90, 255} : Rgba{140, 80, 40, 255});
        disc(p, 30, 28, 6, id == 6103 ? Rgba{240, 200, 200, 255} : Rgba{180, 120, 70, 255});
        line(p, 14, 52, 24, 42, 6, {235, 230, 215, 255});
        return true;
    case 6201: // coal
        disc(p, 30, 34, 14, {40, 40, 44, 255});
        disc(p, 38, 28, 10, {56, 56, 60, 255});
        disc(p, 34, 26, 3, {110, 110, 116, 255});
        return true;
    case 6202: // iron ingot
    case 6203: // gold ingot
    {
        const Rgba metal = id == 6202 ? Rgba{214, 214, 220, 255} : Rgba{246, 206, 62, 255};
        for (int y = 0; y < 16; ++y)
            line(p, 24 - y / 2.0, 24 + y, 40 + y / 2.0, 24 + y, 1.5, y < 4 ? metal : shade(metal, 0.8));
        return true;
    }
    case 6300: // bow
        for (int k = 0; k < 16; ++k) {
            const double a0 = -1.2 + 2.4 * k / 16, a1 = -1.2 + 2.4 * (k + 1) / 16;
            line(p, 12 + 26 * std::cos(a0), 32 + 26 * std::sin(a0), 12 + 26 * std::cos(a1), 32 + 26 * std::sin(a1),
                 5, wood);
        }
        line(p, 12 + 26 * std::cos(-1.2), 32 + 26 * std::sin(-1.2), 12 + 26 * std::cos(1.2),
             32 + 26 * std::sin(1.2), 1.5, {235, 235, 235, 255});
        return true;
    case 6301: // arrow
        line(p, 14, 50, 48, 16, 3, wood);
        line(p, 48, 16, 40, 18, 4, {150, 150, 150, 255});
        line(p, 48, 16, 46, 24, 4, {150, 150, 150, 255});
        line(p, 14, 50, 12, 42, 3, {240, 240, 240, 255});
        line(p, 14, 50, 22, 52, 3, {240, 240, 240, 255});
        return true;
    default:
        return false;
    }
}

Rgba materialColour(int id)
{
    switch (id % 10) {
    case 2:
        return id < 5010 ? Rgba{168, 124, 72, 255} : Rgba{150, 150, 150, 255}; // wood, stone
    case 6:
        return {110, 230, 230, 255}; // diamond
    default:
        break;
    }
    if (id == 5022)
        return {220, 220, 226, 255}; // iron
    if (id == 5032)
        return {246, 206, 62, 255}; // gold
    return {150, 150, 150, 255};
}

Cell cellOf(const boost::property_tree::ptree& textures, const char* face, const Picture& atlas)
{
    Cell c;
    c.atlas = &atlas;
    c.cx = textures.get<int>(std::string(face) + ".<xmlattr>.x", 0);
    c.cy = textures.get<int>(std::string(face) + ".<xmlattr>.y", 0);
    return c;
}

// ---- the selection frame ----

struct Vec {
    double x, y, z;
};

// Twelve beams along the edges of a cube of 100 units (a little larger, so
// the frame shows on the cube's faces), as one static mesh in the text form of
// the ".X" format.
bool writeWireCube(const std::string& path)
{
    const double lo = -1.0, hi = 101.0, t = 1.2; // beam thickness
    std::vector<Vec> pos, nor;
    std::vector<std::pair<double, double>> uv;
    std::vector<int> idx;
    auto box = [&](Vec a, Vec b) {
        const Vec corner[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                               {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
        // Faces as corner quadruples (outward, clockwise seen from outside for the left-handed engine).
        const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3},
                                 {1, 2, 6, 5}, {3, 7, 6, 2}, {0, 1, 5, 4}};
        const Vec normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
        for (int f = 0; f < 6; ++f) {
            const int base = int(pos.size());
            const double us[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
            for (int k = 0; k < 4; ++k) {
                pos.push_back(corner[faces[f][k]]);
                nor.push_back(normals[f]);
                uv.push_back({us[k][0], us[k][1]});
            }
            idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    };
    for (double u : {lo, hi - t})
        for (double v : {lo, hi - t}) {
            box({lo, u, v}, {hi, u + t, v + t}); // along x
            box({u, lo, v}, {u + t, hi, v + t}); // along y
            box({u, v, lo}, {u + t, v + t, hi}); // along z
        }
    std::ofstream out(path, std::ios::trunc);
    if (!out)
        return false;
    out << "xof 0303txt 0032\n\nFrame WireFrame {\n FrameTransformMatrix {\n  1.0,0.0,0.0,0.0,0.0,1.0,0.0,0.0,"
           "0.0,0.0,1.0,0.0,0.0,0.0,0.0,1.0;;\n }\n Mesh Wire {\n  "
        << pos.size() << ";\n";
    for (std::size_t i = 0; i < pos.size(); ++i)
        out << "  " << pos[i].x << ";" << pos[i].y << ";" << pos[i].z << ";" << (i + 1 < pos.size() ? "," : ";")
            << "\n";
    const std::size_t tris = idx.size() / 3;
    out << "  " << tris << ";\n";
    for (std::size_t i = 0; i < tris; ++i)
        out << "  3;" << idx[i * 3] << "," << idx[i * 3 + 1] << "," << idx[i * 3 + 2] << ";"
            << (i + 1 < tris ? "," : ";") << "\n";
    out << "  MeshNormals {\n   " << nor.size() << ";\n";
    for (std::size_t i = 0; i < nor.size(); ++i)
        out << "   " << nor[i].x << ";" << nor[i].y << ";" << nor[i].z << ";" << (i + 1 < nor.size() ? "," : ";")
            << "\n";
    out << "   " << tris << ";\n";
    for (std::size_t i = 0; i < tris; ++i)
        out << "   3;" << idx[i * 3] << "," << idx[i * 3 + 1] << "," << idx[i * 3 + 2] << ";"
            << (i + 1 < tris ? "," : ";") << "\n";
    out << "  }\n  MeshTextureCoords {\n   " << uv.size() << ";\n";
    for (std::size_t i = 0; i < uv.size(); ++i)
        out << "   " << uv[i].first << ";" << uv[i].second << ";" << (i + 1 < uv.size() ? "," : ";") << "\n";
    out << "  }\n  MeshMaterialList {\n   1;\n   " << tris << ";\n";
    for (std::size_t i = 0; i < tris; ++i)
        out << "   0" << (i + 1 < tris ? "," : ";") << "\n";
    out << "   Material {\n    1.0;1.0;1.0;1.0;;\n    0.0;\n    0.0;0.0;0.0;;\n    0.0;0.0;0.0;;\n   }\n  }\n"
           " }\n}\n";
    return bool(out);
}

Picture framePicture()
{
    Picture p(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            p.at(x, y) = (x + y) % 4 == 0 ? Rgba{40, 40, 40, 255} : Rgba{20, 20, 20, 255};
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: itemart <terrain.jml.xml> <atlas.png> <Bin dir>\n");
        return 2;
    }
    const std::string bin = argv[3];
    Picture atlas;
    if (!readPng(argv[2], atlas)) {
        std::fprintf(stderr, "itemart: cannot read the atlas %s\n", argv[2]);
        return 1;
    }
    boost::property_tree::ptree table;
    try {
        boost::property_tree::read_xml(argv[1], table);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "itemart: %s\n", e.what());
        return 1;
    }
    const std::string iconDir = bin + "/media/icon/true_life/", secondDir = bin + "/media/icon/ui_true_life/";
    const std::string sidesDir = bin + "/media/icon/cube_sides/";
    makeDirs(iconDir.substr(0, iconDir.size() - 1));
    makeDirs(secondDir.substr(0, secondDir.size() - 1));
    makeDirs(sidesDir.substr(0, sidesDir.size() - 1));
    bool ok = fallbackIcon().save(bin + "/media/icon/0.png");

    int drawn = 0;
    for (const auto& row : table.get_child("terrain")) {
        if (row.first == "<xmlattr>" || row.first == "<xmlcomment>")
            continue;
        const auto& k = row.second;
        const std::string icon = k.get<std::string>("<xmlattr>.icon", "");
        const int id = k.get<int>("<xmlattr>.id", 0);
        if (icon.empty() || id == 0)
            continue;
        if (icon.find('/') != std::string::npos || icon.find("..") != std::string::npos) {
            std::fprintf(stderr, "itemart: icon name %s of id %d is not a plain file name\n", icon.c_str(), id);
            return 1;
        }
        const int shape = k.get<int>("<xmlattr>.形状", 2);
        const auto textures = k.get_child_optional("纹理位置");
        Picture p, texture;
        bool ownTexture = false;
        if (textures && shape == 0) {
            p = cubeIcon(cellOf(*textures, "上", atlas), cellOf(*textures, "前", atlas),
                         cellOf(*textures, "右", atlas));
            // The cube's side: what the held cube, the dropped cube, the
            // debris and the crack wear on their faces.
            texture = flatIcon(cellOf(*textures, "前", atlas));
            ownTexture = true;
            ok = sidesSheet(cellOf(*textures, "前", atlas), cellOf(*textures, "右", atlas),
                            cellOf(*textures, "上", atlas), cellOf(*textures, "下", atlas))
                     .save(sidesDir + icon) &&
                 ok;
        } else if (textures && shape == 1)
            p = flatIcon(cellOf(*textures, "前", atlas));
        else if (id == 4001)
            p = handIcon();
        else if (k.get<int>("<xmlattr>.Type", 0) == 5)
            p = hoeIcon(materialColour(id));
        else if (k.get<int>("<xmlattr>.Type", 0) == 6 && k.get<std::string>("<xmlattr>.name", "") != "弓")
            p = swordIcon(materialColour(id));
        else if (!materialIcon(id, p))
            p = fallbackIcon();
        ok = (ownTexture ? texture : p).save(iconDir + icon) && p.save(secondDir + icon) && ok;
        ++drawn;
    }

    const std::string frameDir = bin + "/media/obj/线框";
    makeDirs(frameDir);
    ok = writeWireCube(frameDir + "/线框.X") && framePicture().save(frameDir + "/线框.png") && ok;
    const std::string arrowDir = bin + "/media/obj/arrow";
    makeDirs(arrowDir);
    ok = writeArrowMesh(arrowDir + "/arrow.obj") && arrowIcon().save(arrowDir + "/arrow.png") && ok;
    if (!ok) {
        std::fprintf(stderr, "itemart: could not write every picture\n");
        return 1;
    }
    std::printf("itemart: %d item pictures\n", drawn);
    return 0;
}
