// jmltool pack IN OUT   - scrambles an XML table into the ".jml" form
// jmltool unpack IN OUT - restores the XML text of a ".jml" file
// Packing checks that the source is well-formed XML, so a broken table stops
// the build instead of reaching the game as an empty one.
#include "core/config/JmlCodec.h"
#include "core/config/Nesting.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool readFile(const char* path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
    return !in.bad();
}

bool writeFile(const std::string& path, const std::string& bytes)
{
    // Written beside the target and renamed, so a failed run leaves no half file.
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush())
            return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

int usage()
{
    std::fprintf(stderr, "usage: jmltool pack|unpack IN OUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return usage();
    const bool pack = !std::strcmp(argv[1], "pack");
    if (!pack && std::strcmp(argv[1], "unpack"))
        return usage();

    std::string bytes;
    if (!readFile(argv[2], bytes)) {
        std::fprintf(stderr, "jmltool: cannot read %s\n", argv[2]);
        return 1;
    }
    if (pack) {
        if (const char* why = datafiles::xmlNestingProblem(bytes)) {
            std::fprintf(stderr, "jmltool: %s is %s\n", argv[2], why);
            return 1;
        }
        try {
            std::istringstream in(bytes);
            boost::property_tree::ptree tree;
            boost::property_tree::read_xml(in, tree);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "jmltool: %s is not well-formed XML: %s\n", argv[2], e.what());
            return 1;
        }
    }
    jml::transform(bytes);
    if (!writeFile(argv[3], bytes)) {
        std::fprintf(stderr, "jmltool: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
