// The repository a remote access test serves: a new repository file with
// a firm, a user with a password and one case open to all users, written
// through the repository's own factories (the server's side of the road,
// not the host's). Prints the case's number, the id an online case opens
// with. Also builds an exhibit package of one page file with the package
// library's own writer, for the server to serve member by member.
//   dosselhost_rasseed <file> <user> <password> <case name> <case number>
//   dosselhost_rasseed package <package> <page file>
#include "repository/business/factories.h"
#include "repository/business/userfactory.h"
#include "repository/firebird/exception.h"
#include "repository/firebird/ibusiness.h"
#include "repository/firebird/icase.h"
#include "repository/manager/repositorydb.h"

#include "base/sdexception.h"
#include "bundle/pexauxdata.h"
#include "bundle/pexfile.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

int BuildPackage(const std::string& package, const std::string& page)
{
    const std::vector<std::string> images{page};
    CPexAuxData auxData;
    auxData.Name = "Letter";
    const PexBuildResult built = CPEXFileFactory::ConstructImagePEXFile(package, &images, &auxData, 1, {});
    if (built != kPexBuildOk) {
        std::fprintf(stderr, "dosselhost_rasseed: the package was not built (%d)\n", int(built));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "package") == 0)
        return BuildPackage(argv[2], argv[3]);
    if (argc != 6) {
        std::fprintf(stderr, "usage: dosselhost_rasseed <file> <user> <password> <case name> <case number>\n"
                             "       dosselhost_rasseed package <package> <page file>\n");
        return 2;
    }
    try {
        QVFC::TPtr<NGRepos::CRepositoryDB> file = new NGRepos::CRepositoryDB;
        file->CreateNewRepositoryFile(argv[1]);
        QVFC::TPtr<NGDB::IDatabase> handle = new NGDB::IDatabase(nullptr);
        handle->SetDatabase(file);

        NGDB::LUserFactoryImpl users(handle);
        QVFC::TPtr<QVDB::IEntity> madeUser = users.Create();
        QVFC::TPtr<QVDB::IUser> user(dynamic_cast<QVDB::IUser*>(madeUser.get()));
        user->firstName = "Remote";
        user->lastName = "User";
        user->userName = argv[2];
        user->password.SetPlainText(argv[3]);
        user->state = 'A';
        if (users.Add(user, nullptr).IsEmpty())
            throw std::runtime_error("the user was not added");

        NGDB::LBusinessFactoryImpl firms(handle);
        QVFC::TPtr<QVDB::IEntity> madeFirm = firms.Create();
        QVFC::TPtr<QVDB::IBusiness> firm(dynamic_cast<QVDB::IBusiness*>(madeFirm.get()));
        firm->name = "Remote Firm";
        firm->type = 'F';
        const QVFC::LIdent firmUid = firms.Add(firm, nullptr);

        NGDB::LCaseFactoryImpl cases(handle);
        QVFC::TPtr<QVDB::IEntity> madeCase = cases.Create();
        QVFC::TPtr<QVDB::ICase> one(dynamic_cast<QVDB::ICase*>(madeCase.get()));
        one->beuid = firmUid;
        one->name = argv[4];
        one->number = argv[5];
        one->state = QVDB::ICase::kStateOpenToAll;
        const QVFC::LIdent caseUid = cases.Add(one, nullptr);
        if (caseUid.GetLength() < 4)
            throw std::runtime_error("the case was not added");
        int32_t number = 0;
        std::memcpy(&number, caseUid.GetBytes(), sizeof number);
        (void)file->Close();
        std::printf("%d\n", number);
        return 0;
    } catch (const QVDB::Exception& e) {
        std::fprintf(stderr, "dosselhost_rasseed: %s\n", e.GetMessage().c_str());
    } catch (CSDException* e) {
        std::fprintf(stderr, "dosselhost_rasseed: %s\n", e->GetDevString().c_str());
        e->Delete();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dosselhost_rasseed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "dosselhost_rasseed: the repository could not be made\n");
    }
    return 1;
}
