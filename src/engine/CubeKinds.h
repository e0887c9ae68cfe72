// The cube-kind tables: for every cube type id a list of parts, each with its
// shape model, atlas cells and collision value. Filled once from the rows of
// "terrain.jml" (and the scripts' sub-nodes) before the render thread starts;
// read-only afterwards, from the render thread and the main thread alike.
#pragma once

#include "engine/CubeModel.h"

#include <boost/property_tree/ptree_fwd.hpp>

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class I_LuaApi;

struct CubePart {
    bool hasCubeModel = false;
    // 1 solid unit cube, 2 solid in the model's own shape, anything else not solid.
    int collision = 0;
    std::shared_ptr<CubeModel> cube;
    std::shared_ptr<FlatModel> flat;
};

using CubeKindTable = std::unordered_map<int, std::vector<CubePart>>;

class CubeKinds {
public:
    // What a kind row says beyond its shape, for the script interface's
    // answers until scripts register nodes of their own.
    struct NodeAttributes {
        bool trans = false;
        int lightLevel = 0;
    };

    struct LoadReport {
        int rows = 0;                     // kind rows read into the tables
        std::vector<std::wstring> errors; // one line per row left out
    };

    // Reads every child of the root's "terrain" element as one kind; a row
    // with a missing or malformed field is left out alone.
    LoadReport load(const boost::property_tree::wptree& root);
    // The same from "config/terrain.jml" under the resource root.
    LoadReport loadFile();
    // Lets the script interface reshape kinds and add parts.
    void applySubNodes(I_LuaApi* api);

    // 0 for type 0, 1 for a type the table does not know.
    int getCubeCollision(int type) const;
    // The box of a part with a cube model (corner in engine units, size in
    // cubes); else corner (0, 0, 0), size (1, 1, 1) and false.
    bool getCubeBox(int type, int part, float corner[3], float size[3]) const;

    // The parts the mesh builder draws; null for an unknown type.
    const std::vector<CubePart>* meshParts(int type) const;
    const CubeKindTable& meshTable() const { return mesh_; }
    const CubeKindTable& boxTable() const { return box_; }
    const std::unordered_map<int, NodeAttributes>& nodeAttributes() const { return nodes_; }

    // Puts texture cell (x, y) of the 16 x 16 atlas on a face's corners.
    static void setFaceCell(irr::video::S3DVertex* vertices, std::size_t count, int x, int y);
    // The fixed reshaping of particular ids (doors, slabs, torches, ...).
    static void adjustGeometry(int id, CubeModel& model);

private:
    CubeKindTable mesh_;
    CubeKindTable box_;
    std::unordered_map<int, NodeAttributes> nodes_;
};
