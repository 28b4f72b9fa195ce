#pragma once
// A document of single-atom molecule types (two molecules each) whose
// potentials come from the shipped sample libraries by the priority rules.
#include "DocFixtures.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltForcefield/ZepDocPotentials.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace ff_test {

inline void FillSingleAtomTypes(velt::doc::CZepDoc& doc,
                                std::initializer_list<std::pair<const char*, const char*>> types)
{
    velt::db::KesEnv::SetDir(velt::db::KesEnv::DIR_POTLIB, VELT_SHIPPED_POTLIB);
    velt::db::KesDbMolCrystal& sys = doc.GetSystem();
    sys.a = sys.b = sys.c = 12.0;
    sys.alpha = sys.beta = sys.gamma = 90.0;
    double x = 0.1;
    for (const auto& [type, atom] : types)
        for (int i = 0; i < 2; ++i, x += 0.2)
            sys.AppendMol(doc_test::Single(type, atom, x, 0.5, 0.5));
    sys.UpdateMolTypeList();
    doc.RebuildMolTypes(TRUE);
    std::vector<int> all;
    for (int j = 0; j < doc.m_interCount; ++j)
        all.push_back(j);
    velt::ff::ApplyPriorityRules(doc, all, FALSE);
    velt::ff::AssignAllPotentials(doc);
}

} // namespace ff_test
