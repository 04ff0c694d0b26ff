#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    std::string home = "pelmo-home";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--home" && i + 1 < argc)
            home = argv[++i];
    }
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(home) / "Documents", error);
    if (error) {
        std::cerr << "Cannot make the home folder " << home << ": " << error.message() << "\n";
        return 1;
    }
    std::cout << "Pelmo home: " << std::filesystem::absolute(home).string() << "\n";
    return 0;
}
